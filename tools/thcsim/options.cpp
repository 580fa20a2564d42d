#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace thcsim {

namespace {

bool toDouble(const char *s, double lo, double hi, double *out)
{
    if (!*s)
        return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(s, &end);
    if (*end || errno || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool toUnsigned(const char *s, unsigned long long lo, unsigned long long hi,
                unsigned long long *out)
{
    if (*s < '0' || *s > '9')
        return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    if (*end || errno || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

std::string parseOptions(int argc, const char *const *argv, Options *o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char *val = nullptr;
        auto need = [&](void) -> bool {
            if (i + 1 >= argc)
                return false;
            val = argv[++i];
            return true;
        };
        struct {
            const char *name;
            double *dst;
            double lo, hi;
        } dbl[] = {
            {"--rate", &o->rate, 0, 10000},
            {"--noise", &o->noise, 0, 1000},
            {"--idle", &o->idle, 0, 1000},
            {"--tau", &o->tau, 0, 3600},
            {"--duration", &o->duration, 0, 1e7},
            {"--hangup-after", &o->hangupAfter, 0, 1e7},
            {"--silent-after", &o->silentAfter, 0, 1e7},
            {"--summary", &o->summary, 0.01, 1e7},
        };
        bool done = false;
        for (auto &d : dbl) {
            if (a != d.name)
                continue;
            if (!need())
                return a + " needs a value";
            if (!toDouble(val, d.lo, d.hi, d.dst))
                return a + " wants a number from " + std::to_string((long long) d.lo) + " to " +
                       std::to_string((long long) d.hi) + ", not \"" + val + "\"";
            done = true;
        }
        if (done)
            continue;
        unsigned long long u = 0;
        if (a == "--malformed-every" || a == "--overlong-every") {
            if (!need() || !toUnsigned(val, 1, 1000000, &u))
                return a + " wants a whole number from 1 to 1000000";
            (a == "--malformed-every" ? o->malformedEvery : o->overlongEvery) =
                static_cast<unsigned>(u);
            if (a == "--malformed-every")
                o->malformed = true;
            else
                o->overlong = true;
        } else if (a == "--overlong-len") {
            if (!need() || !toUnsigned(val, 255, 65536, &u))
                return a + " wants a length from 255 to 65536";
            o->overlongLen = static_cast<size_t>(u);
            o->overlong = true;
        } else if (a == "--seed") {
            if (!need() || !toUnsigned(val, 0, ~0ULL, &u))
                return a + " wants a whole number";
            o->seed = u;
        } else if (a == "--link") {
            if (!need() || !*val)
                return a + " needs a path";
            o->link = val;
        } else if (a == "--malformed") {
            o->malformed = true;
        } else if (a == "--overlong") {
            o->overlong = true;
        } else if (a == "--stamp") {
            o->stamp = true;
        } else if (a == "--changes-only") {
            o->changesOnly = true;
        } else if (a == "--strict") {
            o->strict = true;
        } else if (a == "-h" || a == "--help") {
            o->help = true;
            return "";
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            if (!o->device.empty())
                return "only one DEVICE may be given";
            o->device = a;
        }
    }
    if (o->device.empty() == o->link.empty())
        return o->device.empty() ? "give a DEVICE or --link PATH"
                                 : "give either a DEVICE or --link PATH, not both";
    return "";
}

const char *helpText()
{
    return "usage: thcsim [--link PATH | DEVICE] [options]\n"
           "Plays the THC device on a serial line: checks the configuration lines and\n"
           "parameter frames it receives, prints them decoded, and answers with arc\n"
           "voltage lines \"V:<volts>\" that follow the setpoint of the last valid frame.\n"
           "\n"
           "  DEVICE              an existing tty or pty, opened raw at 19200 8N1\n"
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
           "                      binary noise, \"V:\", a lone CR line, \"V:abc\", \"v:12.0\",\n"
           "                      \"V:-7.5\", an empty line, \"V:nan\", \"V:1e999\", \"V:0x1A\",\n"
           "                      a CR that joins the next line\n"
           "  --malformed-every N broken line after every Nth line (implies --malformed)\n"
           "  --overlong          after every 10th line send a 300-byte line \"V:999.0 XXX...\"\n"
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
           "stdout, one line each, flushed per line: \"ready: ...\", \"port: opened|closed\"\n"
           "(with --link), \"cfg N/12: <line>\", \"frame N: <decoded values>\", \"summary: ...\",\n"
           "\"silent: ...\", \"hangup: ...\", \"exit: ...\". Rejected input goes to stderr as\n"
           "\"thcsim: bad ...: <what is wrong>: \\\"<line>\\\"\"; thcsim goes on.\n"
           "SIGINT/SIGTERM end it cleanly. Exit status: 0 done, 1 I/O failure or the device\n"
           "hung up, 2 bad arguments, 3 rejected input with --strict.\n";
}

} // namespace thcsim
