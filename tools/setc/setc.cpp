// setc: the screen-set compiler.
//   setc compile SOURCE OUT.set     text form -> binary set
//   setc decompile IN.set OUT       binary set -> text form
//   setc check IN.set               what would break the host; exit 1 with the reasons
//   setc render [--images DIR] IN.set OUTDIR
//                                   one PNG preview per page, with the host's images from DIR
//   setc view [--images DIR] IN.set OUT.html
//                                   the whole set as one self-contained web page
// Errors go to stderr; no output file is touched when there is one. An
// output that is the input file is refused (exit 2).

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "outfile.h"
#include "setcheck.h"
#include "setfile.h"
#include "setrender.h"
#include "settext.h"
#include "setview.h"

namespace {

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
    "             controls with the images it holds\n"
    "\n"
    "An output is written beside its name and then takes its place; one that is\n"
    "the input file, under any name (./X, a link), is refused with exit 2.\n";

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

// The refusal of an output that is the input file itself: "./X", a link or
// a hard link are caught, as files are compared, not names.
int refuse(const std::string &outPath, const std::string &inPath)
{
    std::fprintf(stderr, "setc: %s: is the input file %s: not written over\n", outPath.c_str(),
                 inPath.c_str());
    return 2;
}

bool readFile(const std::string &path, std::string *data, std::string *error)
{
    std::string why = outfile::readFile(path, data);
    if (!why.empty())
        *error = "cannot read the file: " + why;
    return why.empty();
}

bool writeFile(const std::string &path, const std::string &data, std::string *error)
{
    *error = outfile::replaceFile(path, data);
    return error->empty();
}

bool loadSet(const std::string &path, setfile::ScreenSet *set, std::string *error)
{
    std::string data;
    if (!readFile(path, &data, error))
        return false;
    return setfile::read(reinterpret_cast<const uint8_t *>(data.data()), data.size(), set, error);
}

int compileCmd(const std::string &source, const std::string &outPath)
{
    if (outfile::sameFile(source, outPath))
        return refuse(outPath, source);
    std::string text, error;
    if (!readFile(source, &text, &error))
        return fail(source, error);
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

// The set in inPath, for a command that writes outPath: refused when the two
// are one file, since the output would take the input's place. -1 once it
// is loaded, else the command's exit status.
int loadFor(const std::string &inPath, const std::string &outPath, setfile::ScreenSet *set)
{
    if (outfile::sameFile(inPath, outPath))
        return refuse(outPath, inPath);
    std::string error;
    if (!loadSet(inPath, set, &error))
        return fail(inPath, error);
    return -1;
}

// The set in inPath, for a command that reads it as a screen set: -1 once
// it is loaded and is one, else the command's exit status.
int loadScreenSet(const std::string &inPath, setfile::ScreenSet *set)
{
    std::string error;
    if (!loadSet(inPath, set, &error) || setcheck::notAScreenSet(*set, &error))
        return fail(inPath, error);
    return -1;
}

// A folder of images named by --images: -1 when there is one, else the
// command's exit status.
int imageFolder(const std::string &dir)
{
    std::error_code ec;
    if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
        return fail(dir, "no such folder");
    return -1;
}

int decompileCmd(const std::string &inPath, const std::string &outPath)
{
    setfile::ScreenSet set;
    if (int status = loadFor(inPath, outPath, &set); status >= 0)
        return status;
    std::string error;
    if (!writeFile(outPath, settext::decompile(set), &error))
        return fail(outPath, error);
    return 0;
}

int checkCmd(const std::string &inPath)
{
    setfile::ScreenSet set;
    if (int status = loadScreenSet(inPath, &set); status >= 0)
        return status;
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
    // The pages already in the folder make way for the new ones: one that is
    // the input would be lost.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(outDir, ec), end; !ec && it != end;
         it.increment(ec))
        if (setrender::isPageFile(it->path().filename().string()) &&
            outfile::sameFile(inPath, it->path().string()))
            return refuse(it->path().string(), inPath);
    setfile::ScreenSet set;
    if (int status = loadScreenSet(inPath, &set); status >= 0)
        return status;
    std::string error;
    std::vector<uint32_t> pages;
    if (!setrender::pagesOf(set, &pages, &error))
        return fail(inPath, error);
    if (int status = imageFolder(options.imageDir); status >= 0)
        return status;
    if (!setrender::renderPages(set, outDir, options, &error)) {
        std::fprintf(stderr, "setc: %s\n", error.c_str()); // the message names the path
        return 1;
    }
    // Pages of an earlier render are not this set's, yet setc cannot tell
    // them from the user's files: they stay, and the user hears of them.
    for (const std::string &name : setrender::otherPages(set, outDir))
        std::fprintf(stderr, "setc: note: %s: no page of %s: left as it is\n",
                     (std::filesystem::path(outDir) / name).string().c_str(), inPath.c_str());
    return 0;
}

int viewCmd(const std::string &inPath, const std::string &outPath, const std::string &imageDir)
{
    setfile::ScreenSet set;
    if (int status = loadFor(inPath, outPath, &set); status >= 0)
        return status;
    if (int status = imageFolder(imageDir); status >= 0)
        return status;
    std::string error, html;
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
