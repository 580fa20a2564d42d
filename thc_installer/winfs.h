// The installer's thin layer over the Windows file and environment calls.
// Paths and texts are UTF-8 here and UTF-16 towards the system.
#pragma once

#include <cstdint>
#include <string>

#include "result.h"
#include "safe_write.h"

std::wstring toWide(const std::string &utf8);
std::string toUtf8(const std::wstring &wide);

// The system's text for an error code: US English first, else the default
// language, trailing line breaks removed.
std::string systemMessage(uint32_t code);

// "<op> <path>: <system message>", carrying the code as the cause.
Result fileError(const char *op, const std::string &path, uint32_t code);

// Value of an environment variable, empty when unset.
std::string getEnv(const char *name);

// Status query that follows symbolic links; fails with the system's error.
Result statPath(const std::string &path);

// True for the "does not exist" errors: file not found, path not found,
// network path not found.
bool isNotExist(uint32_t sysError);

// Reads the first `most` bytes of the file at path (all of a smaller one)
// into *bytes. Never writes, and shares the file with every other opener as
// it reads: others may read, write, rename or delete it meanwhile. Fails with
// the system's text.
Result readFileStart(const std::string &path, size_t most, std::string *bytes);

// Creates the folder and every missing folder above it.
Result makeDirAll(const std::string &path);

// The file operations of writeFileInside over the Win32 file functions.
extern const FileOps kWin32FileOps;

// writeFileInside (safe_write.h) on this system's file layer.
Result writeWholeFile(const std::string &folder, const std::string &path, std::string_view bytes,
                      WriteMode mode);
