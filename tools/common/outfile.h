// A tool's files, read and written so that no input is lost: whether two
// names lead to one file (by the file itself, not its name), and a write
// that goes into a new file beside the target and then takes its place.
// outfile_posix.cpp and outfile_windows.cpp hold the system's side.
#pragma once

#include <string>

namespace outfile {

// "" and the file's bytes in *data, or why it cannot be read.
std::string readFile(const std::string &path, std::string *data);

// Whether both names lead to one existing file: links followed, compared by
// device and inode (on Windows by volume serial and file index), so "./a",
// a link, a hard link or another letter case of a Windows name all count.
bool sameFile(const std::string &a, const std::string &b);

// Writes `data` as the file `path`: into a new file beside it that then
// takes its place, so a failed write leaves an existing file as it was and
// no half file. On POSIX a link is followed (the link stays) and a target
// that is no regular file (a pipe, /dev/stdout) is written into. Returns ""
// or the error, which names the file.
std::string replaceFile(const std::string &path, const std::string &data);

// Writes `data` to standard output byte for byte (on Windows past the C
// library's text mode, which would make every LF a CR LF). Returns "" or the
// error.
std::string writeStdout(const std::string &data);

// Whether `path` is the file that standard output goes to (`>> a.csv`), by
// the file itself as sameFile compares.
bool isStdout(const std::string &path);

} // namespace outfile
