#include "safe_write.h"

#include <algorithm>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

bool isSep(char c) { return c == '\\' || c == '/'; }

std::string parentOf(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string nameOf(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

Result opError(const FileOps &ops, const char *op, const std::string &path, uint32_t code)
{
    return failure(std::string(op) + " " + path + ": " + ops.message(code), code);
}

Result outsideError(const std::string &path, const std::string &where)
{
    return failure("open " + path + ": a link leads out of the Mach3 folder, to " +
                       displayPath(where),
                   kErrReparsePointEncountered);
}

// Closes a handle that will not be written; a file this run created goes
// (it is already marked, unless marking it failed).
void discard(const FileOps &ops, FileHandle h, bool created)
{
    if (created)
        ops.setDeleteOnClose(h, true);
    ops.close(h);
}

} // namespace

bool liesInside(const std::string &folderFinal, const std::string &fileFinal)
{
    size_t n = folderFinal.size();
    while (n > 0 && isSep(folderFinal[n - 1]))
        n--;
    if (n == 0 || fileFinal.size() <= n + 1 || !isSep(fileFinal[n]))
        return false;
    return sameIgnoringAsciiCase(std::string_view(folderFinal).substr(0, n),
                                 std::string_view(fileFinal).substr(0, n));
}

std::string displayPath(const std::string &finalPath)
{
    if (finalPath.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + finalPath.substr(8);
    if (finalPath.rfind("\\\\?\\", 0) == 0)
        return finalPath.substr(4);
    return finalPath;
}

Result writeFileInside(const FileOps &ops, const std::string &folder, const std::string &path,
                       std::string_view bytes, WriteMode mode)
{
    std::string folderFinal;
    if (uint32_t err = ops.finalPathOfFolder(folder, &folderFinal))
        return opError(ops, "open", folder, err);

    // The folder that will hold the file must not lead elsewhere; this keeps
    // a new file from being made there at all.
    std::string parent = parentOf(path), parentFinal;
    if (uint32_t err = ops.finalPathOfFolder(parent, &parentFinal))
        return opError(ops, "open", parent, err);
    if (!sameIgnoringAsciiCase(parentFinal, folderFinal) && !liesInside(folderFinal, parentFinal))
        return outsideError(path, parentFinal + "\\" + nameOf(path));

    // Open without changing anything yet: an existing file keeps its content
    // until it is proven to lie inside the folder.
    FileHandle h = nullptr;
    bool created = false;
    uint32_t err;
    if (mode == WriteMode::CreateNew) {
        err = ops.createNew(path, &h);
        created = err == 0;
    } else {
        err = ops.openExisting(path, &h);
        if (err == kErrFileNotFound) {
            err = ops.createNew(path, &h);
            created = err == 0;
            if (err == kErrFileExists) // made by someone else in between
                err = ops.openExisting(path, &h);
        }
    }
    if (err)
        return opError(ops, "open", path, err);

    std::string fileFinal;
    if ((err = ops.finalPathOfHandle(h, &fileFinal))) {
        discard(ops, h, created);
        return opError(ops, "open", path, err);
    }
    if (!liesInside(folderFinal, fileFinal)) {
        discard(ops, h, created);
        return outsideError(path, fileFinal);
    }

    // A new file stays marked for deletion until it is whole: a failure, or
    // the end of the process, before that leaves nothing behind.
    bool marked = created && ops.setDeleteOnClose(h, true) == 0;
    Result writeResult = success();
    if (!created && (err = ops.truncate(h)))
        writeResult = opError(ops, "write", path, err);
    size_t done = 0;
    while (writeResult.ok && done < bytes.size()) {
        size_t chunk = std::min<size_t>(bytes.size() - done, size_t(1) << 20);
        size_t written = 0;
        if ((err = ops.write(h, bytes.data() + done, chunk, &written)))
            writeResult = opError(ops, "write", path, err);
        else if (written == 0)
            writeResult = opError(ops, "write", path, kErrWriteFault);
        done += written;
    }
    if (writeResult.ok && marked && (err = ops.setDeleteOnClose(h, false)))
        writeResult = opError(ops, "write", path, err); // it goes at the close
    // Close in every case; a write failure outranks a close failure. A new
    // file that is not whole, or whose close failed, must not stay; an old
    // file that was emptied cannot be brought back and stays as it is.
    uint32_t closeErr = ops.close(h);
    if (created && (closeErr || (!writeResult.ok && !marked)))
        ops.removeFile(path);
    if (!writeResult.ok)
        return writeResult;
    if (closeErr)
        return opError(ops, "close", path, closeErr);
    return success();
}
