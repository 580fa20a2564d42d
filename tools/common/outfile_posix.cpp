// The POSIX side of outfile.h.
#include "outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace outfile {

namespace {

bool writeAll(int fd, const std::string &data)
{
    // Retries a write interrupted by a signal; any other failure, or a write of zero bytes, ends
    // with false and whatever errno then holds.
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// errno 0 means the failure left no error code, as after a zero-byte write.
std::string why(int err) { return err ? std::strerror(err) : "write error"; }

} // namespace

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sameInode(sa, sb);
}

bool isStdout(const std::string &path)
{
    struct stat sp, so;
    return stat(path.c_str(), &sp) == 0 && fstat(STDOUT_FILENO, &so) == 0 && sameInode(sp, so);
}

std::string writeStdout(const std::string &data)
{
    std::fflush(stdout);
    // errno is zeroed so that a failure without a code reads "write error" rather than a stale
    // one; the flush puts earlier stdio output before these bytes.
    errno = 0;
    return writeAll(STDOUT_FILENO, data) ? "" : "cannot write to standard output: " + why(errno);
}

std::string replaceFile(const std::string &path, const std::string &data)
{
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::status(path, ec);
    // A pipe, a device or any other existing target that is not a regular file is truncated and
    // written in place, because a rename would replace the entry instead of feeding it.
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        bool ok = fd >= 0 && writeAll(fd, data);
        int err = errno;
        ok = (fd < 0 || close(fd) == 0) && ok;
        return ok ? "" : "cannot write " + path + ": " + why(err);
    }
    std::string target = path;
    // For a link, the temporary file goes beside the resolved target, and the rename replaces that
    // target while the link stays.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        target = std::filesystem::weakly_canonical(path, ec).string();
        if (ec)
            return "cannot follow the link " + path + ": " + ec.message();
    }
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return "cannot write beside " + target + ": " + why(errno);
    std::string tmp(name.data());
    // mkstemp makes the file private; the output gets the mode of a plain create.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, data);
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        return "cannot write " + target + ": " + why(err);
    }
    // rename replaces target in one step within a file system, so readers see the old file or the
    // new one, never a half.
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return "cannot replace " + target + ": " + ec.message();
    }
    return "";
}

} // namespace outfile
