// Writing one destination file so that nothing lands outside the Mach3 folder
// and a file this run created is never left half written. The logic runs over
// a table of file operations (plain function pointers), so that it is the same
// over Windows (winfs.cpp) and over the fake file layer of the native tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

// Windows error codes the logic tells apart (winerror.h values).
const uint32_t kErrFileNotFound = 2;
const uint32_t kErrWriteFault = 29;
const uint32_t kErrFileExists = 80;
const uint32_t kErrReparsePointEncountered = 4395;

using FileHandle = void *;

// Each operation returns 0 on success, else the system's error code.
struct FileOps {
    // Opens an existing file for writing, following links, without changing
    // it: no truncation and no attribute rules (a hidden or system file opens
    // like any other; a read-only one is refused).
    uint32_t (*openExisting)(const std::string &path, FileHandle *h);
    // Creates a new, writable file that this handle may delete; fails with
    // kErrFileExists when the name is taken.
    uint32_t (*createNew)(const std::string &path, FileHandle *h);
    // The path of the open file with every link resolved ("\\?\C:\..." form).
    uint32_t (*finalPathOfHandle)(FileHandle h, std::string *out);
    // The same for a folder named by its path.
    uint32_t (*finalPathOfFolder)(const std::string &folder, std::string *out);
    // Empties the open file.
    uint32_t (*truncate)(FileHandle h);
    uint32_t (*write)(FileHandle h, const char *data, size_t n, size_t *written);
    // Has the file deleted when the handle is closed (also when the process
    // ends without closing it), or takes that back.
    uint32_t (*setDeleteOnClose)(FileHandle h, bool del);
    uint32_t (*close)(FileHandle h);
    // Deletes the entry named by path (not what a link there points to).
    uint32_t (*removeFile)(const std::string &path);
    // The system's text for an error code.
    std::string (*message)(uint32_t code);
};

enum class WriteMode {
    Replace,   // replace an existing file's content, or create the file
    CreateNew, // create the file; an existing one is never opened
};

// True when fileFinal lies inside folderFinal (both final paths), compared
// without regard to ASCII case.
bool liesInside(const std::string &folderFinal, const std::string &fileFinal);

// A final path as the operator knows it: "\\?\C:\x" gives "C:\x" and
// "\\?\UNC\server\share" gives "\\server\share".
std::string displayPath(const std::string &finalPath);

// Writes bytes as the whole content of path, which must lie inside folder once
// every link is resolved. The checks are made on the open handle, before
// anything is written: a destination (or its folder) that leads elsewhere is
// refused with "open <path>: ..." and left as it was. A file that this call
// creates is marked for deletion until all of it is written, so it goes again
// when it cannot be written whole, even when the process is killed midway.
// Errors read
// "<open|write|close> <path>: <text>", as the file layer's messages do.
Result writeFileInside(const FileOps &ops, const std::string &folder, const std::string &path,
                       std::string_view bytes, WriteMode mode);
