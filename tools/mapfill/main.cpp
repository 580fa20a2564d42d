// mapfill: the screen set's source with the interface map's numbers in place
// of their names, as setc compiles it (fill.h).
//   mapfill SOURCE OUT
// Errors go to stderr, naming the line; no output is written then.
#include "fill.h"

#include <cstdio>
#include <string>

namespace {

bool readFile(const char *path, std::string *data)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeFile(const char *path, const std::string &data)
{
    std::FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: mapfill SOURCE OUT\n", stderr);
        return 2;
    }
    std::string source, filled, error;
    if (!readFile(argv[1], &source)) {
        std::fprintf(stderr, "mapfill: %s: cannot read the file\n", argv[1]);
        return 1;
    }
    if (!fillMapNames(source, &filled, &error)) {
        std::fprintf(stderr, "mapfill: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeFile(argv[2], filled)) {
        std::fprintf(stderr, "mapfill: %s: cannot write the file\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
