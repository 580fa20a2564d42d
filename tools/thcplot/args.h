// Command line of thcplot. Pure logic.
#pragma once

#include <string>
#include <vector>

#include "plot.h"

namespace thcplot {

// The picture's name that stands for standard output (-o -).
constexpr char stdoutName[] = "-";

struct LogArg {
    std::string path;
    double offsetMs = 0; // added to every time of this log
};

struct Args {
    std::vector<LogArg> logs;
    // "" until parsed: then the given file (or stdoutName), or the first log's name as .svg
    std::string output;
    PlotOptions plot;
    bool help = false;
};

// "" when the arguments are valid (and *a filled), else the message.
std::string parseArgs(int argc, const char *const *argv, Args *a);
const char *usageText();

} // namespace thcplot
