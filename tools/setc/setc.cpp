// setc: the screen-set compiler.
//   setc compile SOURCE OUT.set     text form -> binary set
//   setc decompile IN.set OUT       binary set -> text form
//   setc check IN.set               what would break the host; exit 1 with the reasons
//   setc render [--images DIR] IN.set OUTDIR
//                                   one PNG preview per page, with the host's images from DIR
//   setc view [--images DIR] IN.set OUT.html
//                                   the whole set as one self-contained web page
// Errors go to stderr; no output file is touched when there is one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "setcheck.h"
#include "setfile.h"
#include "setrender.h"
#include "settext.h"
#include "setview.h"

namespace {

constexpr size_t readChunk = 64 * 1024;

constexpr char usageText[] =
    "usage: setc compile SOURCE OUT.set\n"
    "       setc decompile IN.set OUT\n"
    "       setc check IN.set\n"
    "       setc render [--images DIR] IN.set OUTDIR\n"
    "       setc view [--images DIR] IN.set OUT.html\n"
    "\n"
    "  compile    text form -> binary set\n"
    "  decompile  binary set -> text form (compiles back to the same bytes)\n"
    "  check      what would break the host; exit 1 with the reasons\n"
    "  render     one 1366 x 768 PNG per page into OUTDIR\n"
    "  view       the whole set as one web page: pages as tabs, a panel per\n"
    "             control, search, a table of all controls, check's findings\n"
    "  --images DIR  the host's folder (the one with Mach3.exe): draw the\n"
    "             controls with the images it holds\n";

int usage()
{
    std::fputs(usageText, stderr);
    return 2;
}

int help()
{
    std::fputs(usageText, stdout);
    return 0;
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

bool writeAll(int fd, const std::string &data)
{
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

// Writes beside the target, under a name of its own, and renames, so a
// failed run leaves no half file and an existing target stays as it was. A
// link to a file is followed, so the link stays; a target that is no
// regular file (a pipe, /dev/stdout) is written as it is.
bool writeFile(const std::string &path, const std::string &data, std::string *error)
{
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        bool ok = fd >= 0 && writeAll(fd, data);
        ok = (fd < 0 || close(fd) == 0) && ok;
        if (!ok)
            *error = "cannot write the file";
        return ok;
    }
    std::string target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        target = std::filesystem::weakly_canonical(path, ec).string();
        if (ec) {
            *error = "cannot follow the link: " + ec.message();
            return false;
        }
    }
    std::string pattern = target + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot write " + pattern;
        return false;
    }
    std::string tmp(name.data());
    // mkstemp makes the file private; the output gets the mode of a plain create.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, data);
    ok = close(fd) == 0 && ok;
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        *error = "cannot write " + tmp;
        return false;
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        *error = "cannot replace " + target;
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

int viewCmd(const std::string &inPath, const std::string &outPath, const std::string &imageDir)
{
    setfile::ScreenSet set;
    std::string error;
    if (!loadSet(inPath, &set, &error))
        return fail(inPath, error);
    if (!imageDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(imageDir, ec))
            return fail(imageDir, "no such folder");
    }
    std::string html;
    setview::Options options{imageDir, std::filesystem::path(inPath).filename().string()};
    if (!setview::page(set, options, &html, &error))
        return fail(inPath, error);
    if (!writeFile(outPath, html, &error))
        return fail(outPath, error);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help")
        return help();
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
    if (cmd == "view" && argc == 4)
        return viewCmd(argv[2], argv[3], "");
    if (cmd == "view" && argc == 6 && std::string(argv[2]) == "--images")
        return viewCmd(argv[4], argv[5], argv[3]);
    return usage();
}
