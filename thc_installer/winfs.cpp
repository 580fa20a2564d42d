#include "winfs.h"

#include <windows.h>

#include <algorithm>

#include "paths.h"

std::wstring toWide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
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
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &s[0], n, nullptr,
                            nullptr);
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
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0)
        return std::string();
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), &value[0], n);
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
    return fileError("mkdir", path, err);
}

Result writeWholeFile(const std::string &path, const std::string &bytes)
{
    std::wstring w = toWide(path);
    // Others may read or write it meanwhile; CREATE_ALWAYS empties an old file
    // and gives a new one no read-only attribute.
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fileError("open", path, GetLastError());

    Result writeResult = success();
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            writeResult = fileError("write", path, GetLastError());
            break;
        }
        if (written == 0) {
            writeResult = fileError("write", path, ERROR_WRITE_FAULT);
            break;
        }
        done += written;
    }
    // Close in every case; a write failure outranks a close failure.
    if (!CloseHandle(h) && writeResult.ok)
        return fileError("close", path, GetLastError());
    return writeResult;
}
