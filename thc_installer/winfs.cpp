/*
 * Wraps the Windows wide-character file and environment calls behind UTF-8 strings, converting
 * with toWide and toUtf8 at each call. systemMessage and fileError turn a failing call's
 * last-error code into a Result that names the operation and the path. getEnv, statPath,
 * readFileStart and makeDirAll are called directly. The primitives that writeFileInside needs are
 * gathered into kWin32FileOps, each returning 0 or the last-error code so the shared write logic
 * decides what follows. writeWholeFile joins that logic to this table.
 */
#include "winfs.h"

#include <windows.h>

#include <algorithm>

#include "paths.h"

std::wstring toWide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The first call, without a buffer, gives the length in wide characters and the second fills
    // exactly that many; since the input length is passed, no terminator is counted, and a failed
    // conversion yields an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &w[0], n);
    return w;
}

std::string toUtf8(const std::wstring &wide)
{
    if (wide.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    // Same two-call pattern as toWide, counted in UTF-8 bytes.
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::string systemMessage(uint32_t code)
{
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    wchar_t buf[512];
    DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             buf, sizeof buf / sizeof buf[0], nullptr);
    if (n == 0)
        n = FormatMessageW(flags, nullptr, code, 0, buf, sizeof buf / sizeof buf[0], nullptr);
    if (n == 0)
        return "Windows error " + std::to_string(code);
    // System texts end in CR LF, and stripping them keeps fileError's message on one line.
    while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r'))
        n--;
    return toUtf8(std::wstring(buf, n));
}

Result fileError(const char *op, const std::string &path, uint32_t code)
{
    return failure(std::string(op) + " " + path + ": " + systemMessage(code), code);
}

std::string getEnv(const char *name)
{
    std::wstring wname = toWide(name);
    // Without a buffer the call returns the size including the null, or 0 when the variable is
    // unset; a variable set to an empty value returns 1 here.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0)
        return std::string();
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), &value[0], n);
    // On success the call returns the length without the null, so the resize drops the terminator;
    // for an empty value it is 0.
    value.resize(n);
    return toUtf8(value);
}

Result statPath(const std::string &path)
{
    std::wstring w = toWide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data))
        return fileError("stat", path, GetLastError());
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return success();
    // A link: the entry counts only when its target can be reached. No access
    // rights are asked for, so files that others hold open are no obstacle.
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fileError("stat", path, GetLastError());
    CloseHandle(h);
    return success();
}

bool isNotExist(uint32_t sysError)
{
    return sysError == ERROR_FILE_NOT_FOUND || sysError == ERROR_PATH_NOT_FOUND ||
           sysError == ERROR_BAD_NETPATH;
}

Result readFileStart(const std::string &path, size_t most, std::string *bytes)
{
    // Cleared first so a failed open leaves no earlier content behind.
    bytes->clear();
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        return failure(systemMessage(err), err);
    }
    char buf[64 * 1024];
    while (bytes->size() < most) {
        // Each read asks for the smaller of the 64 KiB buffer and what remains up to most, so
        // bytes never grows past most: most 100000 gives reads of 65536 then 34464, and most 0
        // only tests the open.
        DWORD want = DWORD(std::min(sizeof buf, most - bytes->size()));
        DWORD n = 0;
        if (!ReadFile(h, buf, want, &n, nullptr)) {
            DWORD err = GetLastError();
            CloseHandle(h);
            // Partial content is dropped on a read error, so a failure never returns a prefix.
            bytes->clear();
            return failure(systemMessage(err), err);
        }
        // A zero-byte read is end of file, so a file shorter than most ends the loop early.
        if (n == 0)
            break;
        bytes->append(buf, n);
    }
    CloseHandle(h);
    return success();
}

namespace {

bool isDirectory(const std::wstring &w)
{
    DWORD attr = GetFileAttributesW(w.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

Result makeDirAll(const std::string &path)
{
    std::wstring w = toWide(path);
    if (isDirectory(w))
        return success();

    // Make the parent first, unless it is the volume or its root.
    auto isSep = [](char c) { return c == '\\' || c == '/'; };
    // Trace, if volumeNameLength gives 2 for "C:\a\b\": end drops the trailing separator to 6, cut
    // stops at 5, and parentEnd backs over the separator to 4, so "C:\a" is made first; there
    // parentEnd is 3, the root, and the recursion stops.
    size_t vol = volumeNameLength(path);
    size_t end = path.size();
    while (end > vol && isSep(path[end - 1]))
        end--;
    size_t cut = end; // start of the last element
    while (cut > vol && !isSep(path[cut - 1]))
        cut--;
    size_t parentEnd = cut;
    while (parentEnd > vol + 1 && isSep(path[parentEnd - 1]))
        parentEnd--;
    bool parentIsRoot = parentEnd == vol || (parentEnd == vol + 1 && isSep(path[vol]));
    if (!parentIsRoot) {
        Result r = makeDirAll(path.substr(0, parentEnd));
        if (!r.ok)
            return r;
    }

    if (CreateDirectoryW(w.c_str(), nullptr))
        return success();
    DWORD err = GetLastError();
    // Someone else may have made it in the meantime; only a folder will do.
    if (isDirectory(w))
        return success();
    // The error reported is the one from CreateDirectoryW, since the later attribute check only
    // shows that no folder exists.
    return fileError("mkdir", path, err);
}

namespace {

HANDLE asHandle(FileHandle h) { return static_cast<HANDLE>(h); }

uint32_t openFile(const std::string &path, DWORD access, DWORD share, DWORD disposition,
                  FileHandle *h)
{
    HANDLE f = CreateFileW(toWide(path).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError();
    *h = f;
    return 0;
}

// OPEN_EXISTING, unlike CREATE_ALWAYS and TRUNCATE_EXISTING, has no rule about
// hidden and system attributes, and changes nothing. Others may read or write
// it meanwhile, as before.
uint32_t win32OpenExisting(const std::string &path, FileHandle *h)
{
    return openFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, h);
}

// Sharing deletion lets MoveFileExW rename the file while this handle, which
// can still delete it, stays open.
uint32_t win32CreateNew(const std::string &path, FileHandle *h)
{
    return openFile(path, GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, CREATE_NEW, h);
}

uint32_t finalPathAs(HANDLE h, DWORD flags, std::string *out)
{
    // When the name does not fit, the call returns the size it needs including the null, so the
    // buffer is regrown and the call repeated; a return below the buffer size is the length
    // without the null.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(h, &buf[0], DWORD(buf.size()), flags);
        if (n == 0)
            return GetLastError();
        if (n < buf.size()) {
            buf.resize(n);
            *out = toUtf8(buf);
            return 0;
        }
        buf.assign(n + 1, L'\0');
    }
}

// The drive-letter form, normalised; some file systems cannot normalise and
// a volume mounted without a letter has no drive-letter form, so those fall
// back to the opened name and to the NT form (outside the folder's form, so
// never taken for a path inside it unless the folder has that form too).
uint32_t finalPath(HANDLE h, std::string *out)
{
    const DWORD tries[] = {
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, FILE_NAME_OPENED | VOLUME_NAME_DOS,
        FILE_NAME_NORMALIZED | VOLUME_NAME_NT, FILE_NAME_OPENED | VOLUME_NAME_NT};
    // When all four forms fail, the error of the first, normalised drive-letter form is the one
    // returned.
    uint32_t first = 0;
    for (DWORD flags : tries) {
        uint32_t err = finalPathAs(h, flags, out);
        if (err == 0)
            return 0;
        if (first == 0)
            first = err;
    }
    return first;
}

uint32_t win32FinalPathOfHandle(FileHandle h, std::string *out)
{
    return finalPath(asHandle(h), out);
}

uint32_t win32FinalPathOfFolder(const std::string &folder, std::string *out)
{
    // Backup semantics let CreateFileW open a folder; the handle is closed whether or not a name
    // was found.
    HANDLE h = CreateFileW(toWide(folder).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    uint32_t err = finalPath(h, out);
    CloseHandle(h);
    return err;
}

uint32_t win32Write(FileHandle h, const char *data, size_t n, size_t *written)
{
    DWORD done = 0;
    // *written is set even when WriteFile fails, so the caller can see a short write.
    BOOL ok = WriteFile(asHandle(h), data, DWORD(n), &done, nullptr);
    *written = done;
    return ok ? 0 : GetLastError();
}

uint32_t win32Flush(FileHandle h) { return FlushFileBuffers(asHandle(h)) ? 0 : GetLastError(); }

uint32_t win32SetDeleteOnClose(FileHandle h, bool del)
{
    FILE_DISPOSITION_INFO info;
    // Sets or clears deletion of the file when its last handle closes; this needs the DELETE
    // access that win32CreateNew asks for.
    info.DeleteFile = del ? TRUE : FALSE;
    if (!SetFileInformationByHandle(asHandle(h), FileDispositionInfo, &info, sizeof info))
        return GetLastError();
    return 0;
}

uint32_t win32Close(FileHandle h) { return CloseHandle(asHandle(h)) ? 0 : GetLastError(); }

uint32_t win32RemoveFile(const std::string &path)
{
    return DeleteFileW(toWide(path).c_str()) ? 0 : GetLastError();
}

uint32_t win32Move(const std::string &from, const std::string &to, bool replace)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), flags) ? 0 : GetLastError();
}

} // namespace

// Aggregate initialisation is positional, so these entries must follow the member order of
// FileOps.
const FileOps kWin32FileOps = {
    win32OpenExisting, win32CreateNew,  win32FinalPathOfHandle, win32FinalPathOfFolder,
    win32Write,        win32Flush,      win32SetDeleteOnClose,  win32Close,
    win32Move,         win32RemoveFile, systemMessage,
};

Result writeWholeFile(const std::string &folder, const std::string &path, std::string_view bytes,
                      WriteMode mode)
{
    return writeFileInside(kWin32FileOps, folder, path, bytes, mode);
}
