// setc: the screen-set compiler.
//   setc compile SOURCE OUT.set     text form -> binary set
//   setc decompile IN.set OUT       binary set -> text form
//   setc check IN.set               what would break the host; exit 1 with the reasons
//   setc render [--images DIR] IN.set OUTDIR
//                                   one PNG preview per page, with the host's images from DIR
// Errors go to stderr; no output file is touched when there is one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "setcheck.h"
#include "setfile.h"
#include "setrender.h"
#include "settext.h"

namespace {

constexpr size_t readChunk = 64 * 1024;

int usage()
{
    std::fprintf(stderr, "usage: setc compile SOURCE OUT.set\n"
                         "       setc decompile IN.set OUT\n"
                         "       setc check IN.set\n"
                         "       setc render [--images DIR] IN.set OUTDIR\n");
    return 2;
}

int fail(const std::string &path, const std::string &what)
{
    std::fprintf(stderr, "setc: %s: %s\n", path.c_str(), what.c_str());
    return 1;
}

// Plain stdio: a stream iterator would throw (and abort setc) on a read
// error such as a folder given as the input file.
bool readFile(const std::string &path, std::string *data)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[readChunk];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes beside the target and renames, so a failed run leaves no half file
// and an existing target stays as it was.
bool writeFile(const std::string &path, const std::string &data, std::string *error)
{
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            *error = "cannot write " + tmp;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        *error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool loadSet(const std::string &path, setfile::ScreenSet *set, std::string *error)
{
    std::string data;
    if (!readFile(path, &data)) {
        *error = "cannot read the file";
        return false;
    }
    return setfile::read(reinterpret_cast<const uint8_t *>(data.data()), data.size(), set, error);
}

int compileCmd(const std::string &source, const std::string &outPath)
{
    std::string text, error;
    if (!readFile(source, &text))
        return fail(source, "cannot read the file");
    setfile::ScreenSet set;
    if (!settext::compile(text, &set, &error))
        return fail(source, error);
    std::vector<uint8_t> bytes;
    if (!setfile::write(set, &bytes, &error))
        return fail(source, error);
    if (!writeFile(outPath, std::string(bytes.begin(), bytes.end()), &error))
        return fail(outPath, error);
    return 0;
}

int decompileCmd(const std::string &inPath, const std::string &outPath)
{
    setfile::ScreenSet set;
    std::string error;
    if (!loadSet(inPath, &set, &error))
        return fail(inPath, error);
    if (!writeFile(outPath, settext::decompile(set), &error))
        return fail(outPath, error);
    return 0;
}

int checkCmd(const std::string &inPath)
{
    setfile::ScreenSet set;
    std::string error;
    if (!loadSet(inPath, &set, &error))
        return fail(inPath, error);
    if (setcheck::notAScreenSet(set, &error))
        return fail(inPath, error);
    int errors = 0;
    for (const setcheck::Finding &f : setcheck::check(set)) {
        std::fprintf(stderr, "%s: %s: %s\n", inPath.c_str(), f.error ? "error" : "note",
                     f.text.c_str());
        if (f.error)
            ++errors;
    }
    if (errors) {
        std::fprintf(stderr, "%s: %d error(s)\n", inPath.c_str(), errors);
        return 1;
    }
    std::printf("%s: %zu records, ok\n", inPath.c_str(), set.records.size());
    return 0;
}

int renderCmd(const std::string &inPath, const std::string &outDir,
              const setrender::Options &options)
{
    setfile::ScreenSet set;
    std::string error;
    if (!loadSet(inPath, &set, &error))
        return fail(inPath, error);
    if (setcheck::notAScreenSet(set, &error))
        return fail(inPath, error);
    std::vector<uint32_t> pages;
    if (!setrender::pagesOf(set, &pages, &error))
        return fail(inPath, error);
    if (!options.imageDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.imageDir, ec))
            return fail(options.imageDir, "no such folder");
    }
    if (!setrender::renderPages(set, outDir, options, &error)) {
        std::fprintf(stderr, "setc: %s\n", error.c_str()); // the message names the path
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    std::string cmd = argv[1];
    if (cmd == "compile" && argc == 4)
        return compileCmd(argv[2], argv[3]);
    if (cmd == "decompile" && argc == 4)
        return decompileCmd(argv[2], argv[3]);
    if (cmd == "check" && argc == 3)
        return checkCmd(argv[2]);
    if (cmd == "render" && argc == 4)
        return renderCmd(argv[2], argv[3], setrender::Options());
    if (cmd == "render" && argc == 6 && std::string(argv[2]) == "--images")
        return renderCmd(argv[4], argv[5], setrender::Options{argv[3]});
    return usage();
}
