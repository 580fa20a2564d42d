// thcplot: cut logs to one SVG picture (see --help). Standard C++ only, so
// the same source builds for Linux and Windows.
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "cutlog.h"
#include "outfile.h"
#include "plot.h"

using namespace thcplot;

namespace {

bool toStdout(const Args &args) { return args.output == stdoutName; }

// The picture's name in messages.
std::string pictureName(const Args &args)
{
    return toStdout(args) ? "standard output" : args.output;
}

// The log that the picture would be written over, or nullptr. Files are
// compared, not names: "./a.csv", a link or a hard link to a log, or its
// name in another letter case on Windows, is that log; so is the file that
// standard output goes to, for -o -.
const LogArg *logAt(const Args &args)
{
    for (const LogArg &la : args.logs)
        if (toStdout(args) ? outfile::isStdout(la.path) : outfile::sameFile(la.path, args.output))
            return &la;
    return nullptr;
}

// Reads every log; "" or the first error.
std::string readLogs(const Args &args, std::vector<CutLog> *logs)
{
    for (const LogArg &la : args.logs) {
        std::string text;
        std::string err = outfile::readFile(la.path, &text);
        if (!err.empty())
            return "cannot read " + la.path + ": " + err;
        CutLog log;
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
    if (const LogArg *log = logAt(args)) {
        fprintf(stderr, "thcplot: the picture %s is the log %s: not written over (see -o)\n",
                pictureName(args).c_str(), log->path.c_str());
        return 2;
    }
    std::vector<CutLog> logs;
    err = readLogs(args, &logs);
    if (err.empty() && !hasContent(logs))
        err = "nothing to draw: no voltage and no connection mark in the logs";
    if (err.empty()) {
        std::string svg = renderSvg(logs, args.plot);
        err = toStdout(args) ? outfile::writeStdout(svg) : outfile::replaceFile(args.output, svg);
    }
    if (!err.empty()) {
        fprintf(stderr, "thcplot: %s\n", err.c_str());
        return 1;
    }
    // On stderr as every message: standard output may be the picture itself.
    fprintf(stderr, "thcplot: wrote %s\n", pictureName(args).c_str());
    return 0;
}
