// Writing one destination file so that nothing lands outside the Mach3 folder
// and the destination is never seen half written: the new bytes go into a
// file of their own beside it, which takes the destination's place only once
// it is whole. The logic runs over a table of file operations (plain function
// pointers), so that it is the same over Windows (winfs.cpp) and over the
// fake file layer of the native tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

// Windows error codes the logic tells apart (winerror.h values).
const uint32_t kErrFileNotFound = 2;
const uint32_t kErrWriteFault = 29;
const uint32_t kErrFileExists = 80;
const uint32_t kErrAlreadyExists = 183;
const uint32_t kErrReparsePointEncountered = 4395;

using FileHandle = void *;

// Each operation returns 0 on success, else the system's error code.
struct FileOps {
    // Opens an existing file for writing, following links, without changing
    // it: no truncation and no attribute rules (a hidden or system file opens
    // like any other; a read-only one is refused).
    uint32_t (*openExisting)(const std::string &path, FileHandle *h);
    // Creates a new, writable file that this handle may delete and that
    // others may rename meanwhile; fails with kErrFileExists when the name
    // is taken.
    uint32_t (*createNew)(const std::string &path, FileHandle *h);
    // The path of the open file with every link resolved ("\\?\C:\..." form).
    uint32_t (*finalPathOfHandle)(FileHandle h, std::string *out);
    // The same for a folder named by its path.
    uint32_t (*finalPathOfFolder)(const std::string &folder, std::string *out);
    uint32_t (*write)(FileHandle h, const char *data, size_t n, size_t *written);
    // Brings what was written to the disk.
    uint32_t (*flush)(FileHandle h);
    // Has the file deleted when the handle is closed (also when the process
    // ends without closing it), or takes that back.
    uint32_t (*setDeleteOnClose)(FileHandle h, bool del);
    uint32_t (*close)(FileHandle h);
    // Gives the file at `from` the name `to` in one step. An entry already
    // named `to` is replaced itself (a link there, not what it leads to) when
    // replace is true; otherwise it makes the move fail with
    // kErrAlreadyExists.
    uint32_t (*move)(const std::string &from, const std::string &to, bool replace);
    // Deletes the entry named by path.
    uint32_t (*removeFile)(const std::string &path);
    // The system's text for an error code.
    std::string (*message)(uint32_t code);
};

enum class WriteMode {
    Replace,   // replace an existing file, or create the file
    CreateNew, // create the file; an existing one is never replaced
};

// True when fileFinal lies inside folderFinal (both final paths), compared
// without regard to ASCII case.
bool liesInside(const std::string &folderFinal, const std::string &fileFinal);

// A final path as the operator knows it: "\\?\C:\x" gives "C:\x" and
// "\\?\UNC\server\share" gives "\\server\share".
std::string displayPath(const std::string &finalPath);

// The name of the file that the new bytes for path are written to, beside
// it: attempt 0 gives "<path>.THCInstaller.tmp", attempt n
// "<path>.THCInstaller-<n>.tmp" (a name left by a run that was killed is
// never reused).
std::string tempPathFor(const std::string &path, int attempt);
const int kTempAttempts = 100;

// Writes bytes as the whole content of path, which must lie inside folder once
// every link is resolved. The bytes go into a new file beside path (see
// tempPathFor), marked for deletion until it is whole and flushed; then it
// takes path's name in one step: replacing what is there (WriteMode::Replace)
// or only if nothing is (WriteMode::CreateNew). A failure, or the end of the
// process, before that step leaves path as it was; a second name of the old
// file (a hard link, or the file a link leads to) keeps its bytes.
// Before a byte is written, an existing path must open for writing (a
// read-only one is refused) and every file involved, and its folder, must lie
// inside the folder; otherwise it fails with "open <path>: ...". Errors read
// "<open|write|close|replace|create> <path>: <text>", as the file layer's
// messages do, always naming path.
Result writeFileInside(const FileOps &ops, const std::string &folder, const std::string &path,
                       std::string_view bytes, WriteMode mode);
