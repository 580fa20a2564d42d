// thcplot: cut logs to one SVG picture (see --help). Standard C++ only, so
// the same source builds for Linux and Windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "cutlog.h"
#include "plot.h"

using namespace thcplot;

namespace {

// "" and the file's bytes in *text, or the error.
std::string readFile(const std::string &path, std::string *text)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "cannot read " + path + ": " + strerror(errno);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? "cannot read " + path : "";
}

// "" or the error; a picture that could not be written whole is removed.
std::string writeFile(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return "cannot write " + path + ": " + strerror(errno);
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    int err = errno;
    ok = fclose(f) == 0 && ok;
    if (ok)
        return "";
    if (!err)
        err = errno;
    remove(path.c_str());
    return "cannot write " + path + ": " + strerror(err);
}

// Reads every log; "" or the first error.
std::string readLogs(const Args &args, std::vector<CutLog> *logs)
{
    for (const LogArg &la : args.logs) {
        std::string text;
        std::string err = readFile(la.path, &text);
        CutLog log;
        if (err.empty())
            err = parseCutLog(la.path, text, &log);
        if (!err.empty())
            return err;
        for (const std::string &note : log.notes)
            fprintf(stderr, "thcplot: note: %s\n", note.c_str());
        shiftLog(&log, la.offsetMs);
        logs->push_back(log);
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    Args args;
    std::string err = parseArgs(argc, argv, &args);
    if (!err.empty()) {
        fprintf(stderr, "thcplot: %s (see thcplot --help)\n", err.c_str());
        return 2;
    }
    if (args.help) {
        fputs(usageText(), stdout);
        return 0;
    }
    std::vector<CutLog> logs;
    err = readLogs(args, &logs);
    if (err.empty() && !hasContent(logs))
        err = "nothing to draw: no voltage and no connection mark in the logs";
    if (err.empty())
        err = writeFile(args.output, renderSvg(logs, args.plot));
    if (!err.empty()) {
        fprintf(stderr, "thcplot: %s\n", err.c_str());
        return 1;
    }
    printf("thcplot: wrote %s\n", args.output.c_str());
    return 0;
}
