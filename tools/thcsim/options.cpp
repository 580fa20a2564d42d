/*
 * Turns thcsim's command line into an Options record and checks it, and also builds the help text
 * and the cut script from that record. Most options are rows of one table. Each row pairs a name
 * with the kind of value it takes, a member pointer into Options to store that value in, a numeric
 * range, and optionally a flag the option also sets. parseOptions looks each argument up in the
 * table, takes the next argument as the value when the row needs one, and hands both to
 * applyOption; an argument not starting with '-' is the DEVICE. After the last argument
 * checkCombination judges what only the whole set can tell, and every failure comes back as a
 * message string, empty meaning success.
 */
#include "options.h"

#include "line_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace thcsim {

namespace {

// One table of the options that take the usual forms; parseOptions loops
// over it. `implies` is a flag that the option also sets (--cuts means --cut).
enum ArgKind { argFlag, argNumber, argWhole, argPath, argPhase };

// Only the member pointer that matches kind is non-null, so applyOption dereferences it without
// checking; argFlag and argPhase rows leave all three null.
struct OptionRow {
    const char *name;
    ArgKind kind;
    bool Options::*flag;        // argFlag: the flag; others: the flag implied, or null
    double Options::*number;    // argNumber
    uint64_t Options::*whole;   // argWhole
    std::string Options::*path; // argPath
    // Kept as double for both kinds: for argWhole the parsed integer is converted to double before
    // the comparison, and the argPhase row uses them as its range of seconds.
    double lo, hi;              // range of argNumber and argWhole
};

// These helpers fill a row so each table entry names only what its kind uses; the zero range they
// give flags and paths is never read.
OptionRow flagOption(const char *name, bool Options::*flag)
{
    return {name, argFlag, flag, nullptr, nullptr, nullptr, 0, 0};
}
OptionRow numberOption(const char *name, double Options::*dst, double lo, double hi,
                       bool Options::*implies = nullptr)
{
    return {name, argNumber, implies, dst, nullptr, nullptr, lo, hi};
}
OptionRow wholeOption(const char *name, uint64_t Options::*dst, double lo, double hi,
                      bool Options::*implies = nullptr)
{
    return {name, argWhole, implies, nullptr, dst, nullptr, lo, hi};
}
OptionRow pathOption(const char *name, std::string Options::*dst, bool Options::*implies = nullptr)
{
    return {name, argPath, implies, nullptr, nullptr, dst, 0, 0};
}

// Range in seconds of every --phase value, whichever phase it names.
constexpr double phaseMin = 0.01, phaseMax = 3600;

// findOption returns the first row whose name matches exactly, so each name appears once, and no
// row accepts a NAME=VALUE form, so "--rate=5" is an unknown option. A row with a trailing flag
// sets that flag as soon as it is seen, so "--cuts 5" alone turns --cut on.
const OptionRow optionTable[] = {
    pathOption("--link", &Options::link),
    numberOption("--rate", &Options::rate, 0, 10000),
    numberOption("--noise", &Options::noise, 0, 1000),
    numberOption("--idle", &Options::idle, 0, 1000),
    numberOption("--tau", &Options::tau, 0, 3600),
    numberOption("--duration", &Options::duration, 0, 1e7),
    numberOption("--hangup-after", &Options::hangupAfter, 0, 1e7),
    numberOption("--silent-after", &Options::silentAfter, 0, 1e7),
    numberOption("--summary", &Options::summary, 0.01, 1e7),
    flagOption("--malformed", &Options::malformed),
    wholeOption("--malformed-every", &Options::malformedEvery, 1, 1e6, &Options::malformed),
    flagOption("--overlong", &Options::overlong),
    wholeOption("--overlong-every", &Options::overlongEvery, 1, 1e6, &Options::overlong),
    wholeOption("--overlong-len", &Options::overlongLen, 255, 65536, &Options::overlong),
    flagOption("--stamp", &Options::stamp),
    flagOption("--changes-only", &Options::changesOnly),
    flagOption("--strict", &Options::strict),
    wholeOption("--seed", &Options::seed, 0, 18446744073709551615.0),
    flagOption("--cut", &Options::cut),
    wholeOption("--cuts", &Options::cuts, 1, 100000, &Options::cut),
    {"--phase", argPhase, &Options::cut, nullptr, nullptr, nullptr, phaseMin, phaseMax},
    numberOption("--drift", &Options::drift, 0, 100, &Options::cut),
    numberOption("--setpoint", &Options::setpoint, 0, 1000, &Options::cut),
    pathOption("--cut-log", &Options::cutLog, &Options::cut),
};

// Formats a range bound for messages; %.15g drops trailing zeros, so 1e7 prints as 10000000 and
// 0.01 as 0.01.
std::string numberText(double v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

bool toDouble(const char *s, double lo, double hi, double *out)
{
    // An empty string must be refused here: strtod would parse nothing, leave end on the
    // terminator and return 0, which passes every test below for a range that starts at 0.
    if (!*s)
        return false;
    char *end = nullptr;
    // errno is cleared because strtod only sets it on failure; the test below then refuses
    // trailing text ("12abc" leaves end on 'a'), inf and nan, and anything outside [lo, hi].
    errno = 0;
    double v = strtod(s, &end);
    if (*end || errno || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool toWhole(const char *s, double lo, double hi, uint64_t *out)
{
    // Requiring a leading digit refuses what strtoull would otherwise take: a sign, where "-1"
    // would wrap to the largest value, and leading white space.
    if (*s < '0' || *s > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    // errno here is ERANGE from a number too large for the type; the bounds are compared as
    // doubles, like the table's.
    if (*end || errno || static_cast<double>(v) < lo || static_cast<double>(v) > hi)
        return false;
    *out = v;
    return true;
}

// --phase NAME=SECONDS
std::string applyPhase(const OptionRow &row, const char *val, Options *o)
{
    // Without '=' the whole value is taken as the name, so a known name given alone gets past the
    // name check and fails below with the seconds message.
    const char *eq = strchr(val, '=');
    std::string name(val, eq ? static_cast<size_t>(eq - val) : strlen(val));
    // An unknown name is recognised by the cutPhaseCount result, and the message then lists every
    // known name separated by commas.
    CutPhase p = cutPhaseByName(name);
    if (p == cutPhaseCount) {
        std::string known;
        for (int i = 0; i < cutPhaseCount; i++)
            known += std::string(i ? ", " : "") + cutPhaseName(static_cast<CutPhase>(i));
        return std::string(row.name) + " wants NAME=SECONDS with NAME one of " + known +
               ", not \"" + val + "\"";
    }
    // The seconds are parsed straight into phaseSeconds[p] and written only on success; e.g.
    // "NAME=0" fails because 0 is below 0.01, giving "--phase NAME= wants seconds from 0.01 to
    // 3600, not ...".
    if (!eq || !toDouble(eq + 1, row.lo, row.hi, &o->phaseSeconds[p]))
        return std::string(row.name) + " " + name + "= wants seconds from " + numberText(row.lo) +
               " to " + numberText(row.hi) + ", not \"" + val + "\"";
    return "";
}

// Applies one option of the table; `val` is its value (null for a flag).
std::string applyOption(const OptionRow &row, const char *val, Options *o)
{
    // The flag is set before the value is checked: for flag rows this is the whole work, and for
    // other rows it records the implied flag.
    std::string name = row.name;
    if (row.flag)
        o->*row.flag = true;
    switch (row.kind) {
    case argFlag:
        return "";
    case argNumber:
        if (!toDouble(val, row.lo, row.hi, &(o->*row.number)))
            return name + " wants a number from " + numberText(row.lo) + " to " +
                   numberText(row.hi) + ", not \"" + val + "\"";
        return "";
    case argWhole:
        if (toWhole(val, row.lo, row.hi, &(o->*row.whole)))
            return "";
        // Only the --seed row, whose range is all of uint64_t, reaches this branch.
        if (row.hi > 1e18) // the whole range of the type: nothing to name
            return name + " wants a whole number, not \"" + val + "\"";
        return name + " wants a whole number from " + numberText(row.lo) + " to " +
               numberText(row.hi) + ", not \"" + val + "\"";
    case argPath:
        // An empty argument is refused; any other text is stored as the path without further
        // checks.
        if (!*val)
            return name + " needs a path";
        o->*row.path = val;
        return "";
    case argPhase:
        return applyPhase(row, val, o);
    }
    return "";
}

// Linear search by exact name; null sends parseOptions on to treat the argument as an unknown
// option or as the DEVICE.
const OptionRow *findOption(const std::string &name)
{
    for (const OptionRow &row : optionTable)
        if (name == row.name)
            return &row;
    return nullptr;
}

// What no single option can tell: the line to use, and what goes together.
std::string checkCombination(const Options &o)
{
    // True when both are empty or both are set, so exactly one of them must be given.
    if (o.device.empty() == o.link.empty())
        return o.device.empty() ? "give a DEVICE or --link PATH"
                                : "give either a DEVICE or --link PATH, not both";
    // Checked only after every argument is applied, so the order of --cut and --stamp on the line
    // does not matter, and a --cut implied by another option counts too.
    if (o.cut && (o.stamp || o.malformed || o.overlong))
        return "--cut sends a scripted arc: it does not go with --stamp, --malformed or "
               "--overlong";
    if (o.cut && o.rate <= 0)
        return "--cut needs a --rate above 0";
    return "";
}

} // namespace

// Arguments are read left to right from argv[1]; the first error ends parsing, and the arguments
// after it are not looked at.
std::string parseOptions(int argc, const char *const *argv, Options *o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Help wins at once: the remaining arguments are ignored and checkCombination is skipped,
        // so "--help" needs no DEVICE.
        if (a == "-h" || a == "--help") {
            o->help = true;
            return "";
        }
        const OptionRow *row = findOption(a);
        if (row) {
            const char *val = nullptr;
            if (row->kind != argFlag) {
                // The value is always the next argument, even one that starts with '-': "--rate
                // --noise" fails with the range message of --rate rather than being read as two
                // options.
                if (i + 1 >= argc)
                    return a + (row->kind == argPath ? " needs a path" : " needs a value");
                val = argv[++i];
            }
            std::string err = applyOption(*row, val, o);
            if (!err.empty())
                return err;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (!o->device.empty()) {
            return "only one DEVICE may be given";
        } else {
            o->device = a;
        }
    }
    // Runs once all arguments are applied, so it sees implied flags whatever their order.
    return checkCombination(*o);
}

// phaseSeconds holds the defaults from options.h unless --phase changed them.
CutScript cutScriptOf(const Options &o)
{
    CutScript s;
    for (int p = 0; p < cutPhaseCount; p++)
        s.seconds[p] = o.phaseSeconds[p];
    s.cuts = o.cuts;
    s.rate = o.rate;
    s.noise = o.noise;
    s.drift = o.drift;
    s.seed = o.seed;
    return s;
}

// Each phase row shows the seconds of a default-built CutScript, so the listed defaults do not
// follow any --phase given.
std::string helpText()
{
    std::string phases;
    for (int i = 0; i < cutPhaseCount; i++) {
        char line[160];
        CutPhase p = static_cast<CutPhase>(i);
        snprintf(line, sizeof line, "                        %-7s %4g s  %s\n", cutPhaseName(p),
                 CutScript().seconds[p], cutPhaseHelp(p));
        phases += line;
    }
    char device[96];
    // The speed and framing are filled in from line_settings.h.
    snprintf(device, sizeof device,
             "  DEVICE              an existing tty or pty, opened raw at %d %dN%d\n", lineBaud,
             lineDataBits, lineStopBits);
    return std::string(
               "usage: thcsim [--link PATH | DEVICE] [options]\n"
               "Plays the THC device on a serial line: checks the configuration lines and\n"
               "parameter frames it receives, prints them decoded, and answers with arc\n"
               "voltage lines \"V:<volts>\" that follow the setpoint of the last valid frame.\n"
               "\n") +
           device +
           "  --link PATH         create a pty and symlink PATH to its slave side (e.g.\n"
           "                      $WINEPREFIX/dosdevices/com7); the link is removed at exit.\n"
           "                      The other side may open and close it any number of times;\n"
           "                      telemetry is sent only while it is open.\n"
           "  --rate N            telemetry lines per second, 0 = none (default 10)\n"
           "  --noise V           uniform noise of amplitude V volts (default 0.5)\n"
           "  --idle V            voltage before the first valid frame (default 5)\n"
           "  --tau S             time constant of the lag towards the setpoint (default 0.3)\n"
           "  --stamp             send \"V:<wall-clock ms modulo 10000>\" (one decimal)\n"
           "                      instead of a voltage, so a receiver on this machine can\n"
           "                      tell how old a value is\n"
           "  --malformed         after every 4th line send a broken one, cycling through:\n"
           "                      binary noise, \"V:\", a lone CR line, \"V:abc\", "
           "\"v:12.0\",\n"
           "                      \"V:-7.5\", an empty line, \"V:nan\", \"V:1e999\", "
           "\"V:0x1A\",\n"
           "                      a CR that joins the next line\n"
           "  --malformed-every N broken line after every Nth line (implies --malformed)\n"
           "  --overlong          after every 10th line send a 300-byte line \"V:999.0 "
           "XXX...\"\n"
           "  --overlong-every N  overlong line after every Nth line (implies --overlong)\n"
           "  --overlong-len N    its length before the line feed, 255..65536 (implies "
           "--overlong)\n"
           "  --silent-after S    stop sending telemetry after S seconds (keeps receiving)\n"
           "  --hangup-after S    close the line after S seconds and exit\n"
           "  --duration S        exit after S seconds\n"
           "  --summary S         print one status line every S seconds\n"
           "  --changes-only      print a frame only when it differs from the one before\n"
           "  --strict            exit with status 3 if any received line was rejected\n"
           "  --seed N            seed of the noise (default 1)\n"
           "  -h, --help          this text\n"
           "\n"
           "Playing cuts (every option below implies --cut; not with --stamp, --malformed\n"
           "or --overlong):\n"
           "  --cut               send a scripted arc instead of following the setpoint:\n"
           "                      per cut idle, pierce, settle, cut, corner, cut, void, cut,\n"
           "                      off; the cut voltage is the setpoint of the last frame\n"
           "                      plus the drift, with --noise; the same --seed gives the\n"
           "                      same lines. Telemetry stops after the last cut.\n"
           "  --cuts N            number of cuts (default 3)\n"
           "  --phase NAME=S      length of a phase in seconds (at least one line each):\n" +
           phases +
           "  --drift V           the cut voltage rises V volts per second of arc, as the\n"
           "                      consumables wear (default 0.2)\n"
           "  --setpoint V        setpoint until the first frame arrives (default 140)\n"
           "  --cut-log PATH      write every line sent as a CSV row:\n"
           "                      ms,time,phase,cut,volts,setpoint,line (volts empty for the\n"
           "                      no-arc form \"V:OFF\"); ms since thcsim started, time the\n"
           "                      local wall clock (2026-12-17T11:42:03.125)\n"
           "\n"
           "stdout, one line each, flushed per line: \"ready: ...\", \"port: opened|closed\"\n"
           "(with --link), \"cfg N/12: <line>\", \"frame N: <decoded values>\", \"summary: ...\",\n"
           "\"silent: ...\", \"hangup: ...\", \"cut: ...\", \"exit: ...\". Rejected input goes to\n"
           "stderr as \"thcsim: bad ...: <what is wrong>: \\\"<line>\\\"\"; thcsim goes on.\n"
           "SIGINT/SIGTERM end it cleanly. Exit status: 0 done, 1 I/O failure or the device\n"
           "hung up, 2 bad arguments, 3 rejected input with --strict.\n";
}

} // namespace thcsim
