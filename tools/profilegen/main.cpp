// profilegen: writes the Plasma machine profile from its compact description.
//   profilegen OUT.xml          write the profile
//   profilegen --check FILE     exit 1 unless FILE is exactly what would be written
#include <cstdio>
#include <cstring>
#include <string>

#include "profile_model.h"

namespace {

bool readFile(const char *path, std::string &data)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes beside the target and renames, as setc compile does: a full disk or
// any other failed write leaves no half file, and an existing target stays
// as it was.
bool writeFile(const char *path, const std::string &data)
{
    std::string tmp = std::string(path) + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(tmp.c_str(), path) == 0;
    if (!ok)
        std::remove(tmp.c_str());
    return ok;
}

// Line number (from 1) of the first difference, for a readable complaint.
size_t firstDifferentLine(const std::string &a, const std::string &b)
{
    size_t line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n')
            ++line;
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 2) {
        std::fprintf(stderr, "usage: profilegen OUT.xml | profilegen --check FILE\n");
        return 2;
    }
    std::vector<SectionText> sections;
    std::string text, err;
    if (!buildProfile(plasmaProfile(), sections, err) || !writeProfile(sections, text, err)) {
        std::fprintf(stderr, "profilegen: %s\n", err.c_str());
        return 1;
    }
    if (!check) {
        if (!writeFile(argv[1], text)) {
            std::fprintf(stderr, "profilegen: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    }
    std::string committed;
    if (!readFile(argv[2], committed)) {
        std::fprintf(stderr, "profilegen: cannot read %s\n", argv[2]);
        return 1;
    }
    if (committed != text) {
        std::fprintf(stderr,
                     "profilegen: %s differs from the generated profile from line %zu on"
                     " (%zu bytes there, %zu generated); run profilegen to refresh it\n",
                     argv[2], firstDifferentLine(committed, text), committed.size(), text.size());
        return 1;
    }
    std::printf("%s matches the generated profile (%zu bytes)\n", argv[2], text.size());
    return 0;
}
