// The Windows side of outfile.h, with the ANSI functions as the program's
// arguments come in the ANSI code page.
#include "outfile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace outfile {

namespace {

// Windows' text for an error code, without its line end.
std::string systemText(DWORD code)
{
    char buf[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' '))
        n--;
    std::string text(buf, n);
    return (text.empty() ? "Windows error" : text) + " (" + std::to_string(code) + ")";
}

// The file's identity: volume serial and file index; false when it cannot be opened.
bool identityOf(const std::string &path, BY_HANDLE_FILE_INFORMATION *info)
{
    // No access asked for, every sharing allowed: a file that another
    // program holds open is still looked at. Backup semantics open folders too.
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool writeAll(HANDLE h, const std::string &data)
{
    for (size_t done = 0; done < data.size();) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, data.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// A new file beside `path` that no other run uses; INVALID_HANDLE_VALUE on failure.
HANDLE createBeside(const std::string &path, std::string *tmp)
{
    DWORD pid = GetCurrentProcessId();
    for (int n = 0; n < 100; n++) {
        *tmp = path + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
        HANDLE h = CreateFileA(tmp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool sameFile(const std::string &a, const std::string &b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return identityOf(a, &ia) && identityOf(b, &ib) && sameIdentity(ia, ib);
}

bool isStdout(const std::string &path)
{
    BY_HANDLE_FILE_INFORMATION ip, io;
    // A pipe or a console has no file index: no file is standard output then.
    return identityOf(path, &ip) &&
           GetFileInformationByHandle(GetStdHandle(STD_OUTPUT_HANDLE), &io) && sameIdentity(ip, io);
}

std::string writeStdout(const std::string &data)
{
    // Past the C library, whose text mode would turn every LF into CR LF.
    std::fflush(stdout);
    if (!writeAll(GetStdHandle(STD_OUTPUT_HANDLE), data))
        return "cannot write to standard output: " + systemText(GetLastError());
    return "";
}

std::string replaceFile(const std::string &path, const std::string &data)
{
    std::string tmp;
    HANDLE h = createBeside(path, &tmp);
    if (h == INVALID_HANDLE_VALUE)
        return "cannot write beside " + path + ": " + systemText(GetLastError());
    bool ok = writeAll(h, data);
    DWORD err = GetLastError();
    ok = CloseHandle(h) && ok;
    if (ok && !MoveFileExA(tmp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = GetLastError();
        DeleteFileA(tmp.c_str());
        return "cannot replace " + path + ": " + systemText(err);
    }
    if (!ok) {
        DeleteFileA(tmp.c_str());
        return "cannot write " + path + ": " + systemText(err);
    }
    return "";
}

} // namespace outfile
