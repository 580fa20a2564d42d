// Reading is plain stdio, the same on every system.
#include "outfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace outfile {

std::string readFile(const std::string &path, std::string *data)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::strerror(errno);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data->append(buf, n);
    // A folder opens on Linux and fails at the first read.
    bool failed = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (!failed)
        return "";
    return err ? std::strerror(err) : "read error";
}

} // namespace outfile
