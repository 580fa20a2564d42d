#include "safe_write.h"

#include "paths.h"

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

// An existing destination must open for writing and lie inside the folder,
// though it is only replaced, never written: so a read-only file or a link
// out of the folder is refused before anything is written. Its absence is
// no failure.
Result checkExisting(const FileOps &ops, const std::string &folderFinal, const std::string &path)
{
    FileHandle h = nullptr;
    uint32_t err = ops.openExisting(path, &h);
    if (err == kErrFileNotFound)
        return success();
    if (err)
        return opError(ops, "open", path, err);
    std::string fileFinal;
    err = ops.finalPathOfHandle(h, &fileFinal);
    ops.close(h);
    if (err)
        return opError(ops, "open", path, err);
    if (!liesInside(folderFinal, fileFinal))
        return outsideError(path, fileFinal);
    return success();
}

// Creates the file for path's new bytes under the first free name of
// tempPathFor.
uint32_t createBeside(const FileOps &ops, const std::string &path, FileHandle *h, std::string *temp)
{
    uint32_t err = kErrFileExists;
    for (int attempt = 0; attempt < kTempAttempts && err == kErrFileExists; attempt++) {
        *temp = tempPathFor(path, attempt);
        err = ops.createNew(*temp, h);
    }
    return err;
}

// Checks the new file h like any destination, then writes all bytes into it
// and brings them to the disk.
Result fill(const FileOps &ops, FileHandle h, const std::string &folderFinal,
            const std::string &path, std::string_view bytes)
{
    std::string fileFinal;
    if (uint32_t err = ops.finalPathOfHandle(h, &fileFinal))
        return opError(ops, "open", path, err);
    if (!liesInside(folderFinal, fileFinal))
        return outsideError(path, fileFinal);
    size_t done = 0;
    while (done < bytes.size()) {
        size_t chunk = std::min<size_t>(bytes.size() - done, size_t(1) << 20);
        size_t written = 0;
        if (uint32_t err = ops.write(h, bytes.data() + done, chunk, &written))
            return opError(ops, "write", path, err);
        if (written == 0)
            return opError(ops, "write", path, kErrWriteFault);
        done += written;
    }
    if (uint32_t err = ops.flush(h))
        return opError(ops, "write", path, err);
    return success();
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

std::string tempPathFor(const std::string &path, int attempt)
{
    if (attempt == 0)
        return path + ".THCInstaller.tmp";
    return path + ".THCInstaller-" + std::to_string(attempt) + ".tmp";
}

Result writeFileInside(const FileOps &ops, const std::string &folder, const std::string &path,
                       std::string_view bytes, WriteMode mode)
{
    std::string folderFinal;
    if (uint32_t err = ops.finalPathOfFolder(folder, &folderFinal))
        return opError(ops, "open", folder, err);

    // The folder that will hold the file must not lead elsewhere; this keeps
    // a new file from being made there at all.
    std::string parent = parentPath(path), parentFinal;
    if (uint32_t err = ops.finalPathOfFolder(parent, &parentFinal))
        return opError(ops, "open", parent, err);
    if (!sameIgnoringAsciiCase(parentFinal, folderFinal) && !liesInside(folderFinal, parentFinal))
        return outsideError(path, parentFinal + "\\" + leafName(path));

    if (mode == WriteMode::Replace) {
        Result r = checkExisting(ops, folderFinal, path);
        if (!r.ok)
            return r;
    }

    FileHandle h = nullptr;
    std::string temp;
    uint32_t err = createBeside(ops, path, &h, &temp);
    if (err)
        return opError(ops, "open", path, err);
    // Marked before anything else, so that a failure, or the end of the
    // process, before the file is whole leaves nothing behind.
    bool marked = ops.setDeleteOnClose(h, true) == 0;

    Result r = fill(ops, h, folderFinal, path, bytes);
    if (r.ok && marked) {
        if ((err = ops.setDeleteOnClose(h, false)))
            r = opError(ops, "write", path, err); // still marked: it goes at the close
        else
            marked = false;
    }
    if (r.ok && (err = ops.move(temp, path, mode == WriteMode::Replace))) {
        r = opError(ops, mode == WriteMode::Replace ? "replace" : "create", path, err);
        marked = ops.setDeleteOnClose(h, true) == 0;
    }
    // A file that did not take path's name goes; by its name only when the
    // mark failed, since a name can have been made to lead elsewhere.
    uint32_t closeErr = ops.close(h);
    if (!r.ok && (!marked || closeErr))
        ops.removeFile(temp);
    if (!r.ok)
        return r;
    if (closeErr)
        return opError(ops, "close", path, closeErr);
    return success();
}
