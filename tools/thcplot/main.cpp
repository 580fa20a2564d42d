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

// The log that the picture would be written over, or nullptr. Files are
// compared, not names: "./a.csv", a link or a hard link to a log, or its
// name in another letter case on Windows, is that log.
const LogArg *logAt(const Args &args)
{
    for (const LogArg &la : args.logs)
        if (outfile::sameFile(la.path, args.output))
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
                args.output.c_str(), log->path.c_str());
        return 2;
    }
    std::vector<CutLog> logs;
    err = readLogs(args, &logs);
    if (err.empty() && !hasContent(logs))
        err = "nothing to draw: no voltage and no connection mark in the logs";
    if (err.empty())
        err = outfile::replaceFile(args.output, renderSvg(logs, args.plot));
    if (!err.empty()) {
        fprintf(stderr, "thcplot: %s\n", err.c_str());
        return 1;
    }
    printf("thcplot: wrote %s\n", args.output.c_str());
    return 0;
}
