/*
 * Reads thcplot's command line into Args in a single pass. Plain words, "-", "" and every word
 * after "--" become logs, each taking the offset given just before it, which then resets to 0;
 * options with a value consume the next argument. The numeric options are checked against the
 * ranges in a table that writes into PlotOptions through member pointers. At the end a dangling
 * --offset is refused, then checkArgs tests the pairs of limits and fills the default output name.
 * Each function returns "" on success or a message to show.
 */
#include "args.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace thcplot {

namespace {

// dst points at the PlotOptions member the value goes to; lo and hi are inclusive bounds.
struct NumberOption {
    const char *name;
    double PlotOptions::*dst;
    double lo, hi;
};

const NumberOption numberOptions[] = {
    {"--from", &PlotOptions::from, -1e9, 1e9},  {"--to", &PlotOptions::to, -1e9, 1e9},
    {"--ymin", &PlotOptions::ymin, -1e9, 1e9},  {"--ymax", &PlotOptions::ymax, -1e9, 1e9},
    {"--width", &PlotOptions::width, 300, 1e5}, {"--height", &PlotOptions::height, 200, 1e5},
};

bool toNumber(const char *s, double lo, double hi, double *out)
{
    // The whole argument must be one finite number within the range: "12px" fails at *end, ""
    // fails on !*s, and a value past double's range fails on errno. On failure *out is left as it
    // was.
    char *end = nullptr;
    errno = 0;
    double v = strtod(s, &end);
    if (!*s || *end || errno || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

std::string numberText(double v)
{
    char buf[32];
    // %g keeps the bounds short in messages: 1e9 prints as 1e+09, 300 as 300.
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// x.csv -> x.svg; any other name gets .svg added.
std::string svgNameFor(const std::string &log)
{
    size_t dot = log.rfind('.');
    size_t slash = log.find_last_of("/\\");
    // Only a ".csv" after the last slash counts, so "run.csv" gives "run.svg" and "dir.v/log"
    // gives "dir.v/log.svg".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        log.substr(dot) == ".csv")
        return log.substr(0, dot) + ".svg";
    return log + ".svg";
}

std::string checkArgs(Args *a)
{
    if (a->logs.empty())
        return "give at least one LOG";
    const PlotOptions &p = a->plot;
    // NaN marks a limit that was not given; !(from < to) also refuses equal limits.
    if (!std::isnan(p.from) && !std::isnan(p.to) && !(p.from < p.to))
        return "--from must be below --to";
    if (!std::isnan(p.ymin) && !std::isnan(p.ymax) && !(p.ymin < p.ymax))
        return "--ymin must be below --ymax";
    if (a->output.empty())
        a->output = svgNameFor(a->logs[0].path);
    return "";
}

} // namespace

std::string parseArgs(int argc, const char *const *argv, Args *a)
{
    // The offset waits for the next log and goes back to 0 once a log takes it.
    double offset = 0;
    bool offsetPending = false, onlyLogs = false;
    for (int i = 1; i < argc; i++) {
        std::string s = argv[i];
        bool hasValue = i + 1 < argc;
        if (onlyLogs || s == "-" || s.empty() || s[0] != '-') {
            a->logs.push_back({s, offset});
            offset = 0;
            offsetPending = false;
            continue;
        }
        if (s == "--") {
            onlyLogs = true;
        } else if (s == "-h" || s == "--help") {
            a->help = true;
            return "";
        } else if (s == "-o" || s == "--output" || s == "--title") {
            // An empty value counts as a missing one.
            if (!hasValue || !*argv[i + 1])
                return s + " needs a value";
            (s == "--title" ? a->plot.title : a->output) = argv[++i];
        } else if (s == "--offset") {
            // The offset is held until the next log; a bad value returns at once.
            if (!hasValue || !toNumber(argv[i + 1], -1e12, 1e12, &offset))
                return "--offset wants milliseconds, e.g. --offset -250";
            i++;
            offsetPending = true;
        } else {
            const NumberOption *opt = nullptr;
            for (const NumberOption &n : numberOptions)
                if (s == n.name)
                    opt = &n;
            if (!opt)
                return "unknown option " + s;
            // The value goes straight into the member that the table names, and only when it lies
            // within that option's bounds.
            if (!hasValue || !toNumber(argv[i + 1], opt->lo, opt->hi, &(a->plot.*opt->dst)))
                return s + " wants a number from " + numberText(opt->lo) + " to " +
                       numberText(opt->hi);
            i++;
        }
    }
    // An --offset with no log after it would otherwise be dropped without a word.
    if (offsetPending)
        return "--offset shifts the LOG after it, and none follows";
    return checkArgs(a);
}

const char *usageText()
{
    return "usage: thcplot [options] [--offset MS] LOG [[--offset MS] LOG...]\n"
           "Draws cut logs as one SVG picture that any browser opens: the arc voltage over\n"
           "time, the setpoint dashed, the phases of the cut (thcsim's log) as coloured\n"
           "bands, connects and hang-ups (the plug-in's log) as marks.\n"
           "\n"
           "  LOG            thcsim's --cut-log or the plug-in's ArcLog (CSV with a header\n"
           "                 row ms,time,...). All logs share one time axis, from their\n"
           "                 rows' wall-clock times, so what the plug-in showed lies beside\n"
           "                 what the device sent.\n"
           "  -o FILE        the picture (default: the first LOG with .svg for .csv);\n"
           "                 -o - writes it to standard output\n"
           "  --offset MS    move the next LOG by MS milliseconds (later when positive),\n"
           "                 for logs written on clocks that differ\n"
           "  --from S       start of the time shown, seconds from the first row\n"
           "  --to S         end of the time shown\n"
           "  --ymin V       bottom of the voltage axis (default 0, or below the values)\n"
           "  --ymax V       top of the voltage axis (default: above the values; values far\n"
           "                 beyond the rest are marked at the edge instead)\n"
           "  --width PX     size of the picture (default 1200)\n"
           "  --height PX    (default 500)\n"
           "  --title TEXT   (default \"Arc voltage from <time of the first row>\")\n"
           "  -h, --help     this text\n"
           "\n"
           "Values that are not numbers (nan) are drawn as gaps; a row that cannot be read\n"
           "(torn, NUL bytes after a power cut) and a last row without its line end are\n"
           "left out and the rows after them read; each is noted on stderr with file:line.\n"
           "A connection's rows are placed by their ms from its connect row, so a clock\n"
           "set back or ahead within it is noted, not drawn. A log of which not one row\n"
           "can be read stops thcplot. The picture is written beside its name and then\n"
           "takes its place, so a failed run leaves an older picture as it was; one that\n"
           "would be a LOG itself (the same file under any name) is refused.\n"
           "thcplot's own messages go to stderr, so standard output holds the picture alone.\n"
           "Exit status: 0 picture written, 1 a log could not be read or the picture not\n"
           "written, 2 bad arguments or a picture that is a LOG.\n";
}

} // namespace thcplot
