#include "cut.h"

#include <cmath>
#include <cstdio>

#include "telemetry.h"

namespace thcsim {

namespace {

constexpr double pi = 3.14159265358979323846;

struct PhaseInfo {
    const char *name;
    const char *help;
};

const PhaseInfo phases[cutPhaseCount] = {
#define THCSIM_PHASE_INFO(name, seconds, what) {#name, what},
    THCSIM_CUT_PHASES(THCSIM_PHASE_INFO)
#undef THCSIM_PHASE_INFO
};

uint64_t linesOf(const CutScript &s, CutPhase p)
{
    double n = std::floor(s.seconds[p] * s.rate + 0.5);
    return n < 1 ? 1 : static_cast<uint64_t>(n);
}

// splitmix64: the noise of a line depends on the seed and the line alone,
// so a line's voltage is a function of its number.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

double noiseAt(const CutScript &s, uint64_t step)
{
    uint64_t state = mix(s.seed ^ mix(step)) | 1; // xorshift must not start at 0
    return s.noise * uniformSigned(&state);
}

// Volts above the cut voltage at x (0..1 through the phase), noise apart.
double shape(CutPhase p, double x)
{
    switch (p) {
    case phase_pierce: // up in the first quarter, half-way down by the end
        return pierceRise * (x < 0.25 ? x / 0.25 : 1.0 - 0.5 * (x - 0.25) / 0.75);
    case phase_settle: // from where the pierce ended, down onto the cut voltage
        return 0.5 * pierceRise * std::exp(-5.0 * x);
    case phase_corner:
        return cornerRise * std::sin(pi * x);
    case phase_void:
        return voidJump;
    default:
        return 0.0;
    }
}

bool hasArc(CutPhase p) { return p != phase_idle && p != phase_off; }

} // namespace

const char *cutPhaseName(CutPhase p) { return phases[p].name; }
const char *cutPhaseHelp(CutPhase p) { return phases[p].help; }

CutPhase cutPhaseByName(const std::string &name)
{
    for (int p = 0; p < cutPhaseCount; p++)
        if (name == phases[p].name)
            return static_cast<CutPhase>(p);
    return cutPhaseCount;
}

CutSample cutSample(const CutScript &s, uint64_t step, double setpoint)
{
    uint64_t perCut = 0, arcPerCut = 0;
    for (CutPhase p : cutSequence) {
        perCut += linesOf(s, p);
        arcPerCut += hasArc(p) ? linesOf(s, p) : 0;
    }
    CutSample c;
    uint64_t cutIndex = step / perCut;
    if (cutIndex >= s.cuts) {
        c.done = true;
        return c;
    }
    c.cut = cutIndex + 1;
    uint64_t at = step % perCut;
    uint64_t arcLines = cutIndex * arcPerCut; // lines with arc before this one
    for (CutPhase p : cutSequence) {
        uint64_t n = linesOf(s, p);
        if (at >= n) {
            at -= n;
            arcLines += hasArc(p) ? n : 0;
            continue;
        }
        c.phase = p;
        if (p == phase_idle || (p == phase_off && at > 0))
            return c; // no arc
        c.arc = true;
        if (p == phase_off)
            return c; // the arc has just gone: 0 V, once
        arcLines += at;
        double x = (static_cast<double>(at) + 0.5) / static_cast<double>(n);
        double v = setpoint + s.drift * static_cast<double>(arcLines) / s.rate + shape(p, x) +
                   noiseAt(s, step);
        c.volts = v < 0 ? 0.0 : v;
        return c;
    }
    return c; // not reached: `at` is below the lines of one cut
}

std::string cutLine(const CutSample &c) { return c.arc ? telemetryLine(c.volts) : noArcLine; }

std::string isoLocalTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, hour, minute,
             second, ms);
    return buf;
}

namespace {

std::string csvField(const std::string &s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char ch : s) {
        if (ch == '"')
            q += '"';
        q += ch;
    }
    return q + "\"";
}

} // namespace

std::string cutLogRow(long long ms, const std::string &isoTime, const CutSample &c, double setpoint,
                      const std::string &line)
{
    std::string raw = line;
    if (!raw.empty() && raw.back() == '\n')
        raw.pop_back();
    char head[160];
    snprintf(head, sizeof head, "%lld,%s,%s,%llu,", ms, isoTime.c_str(), cutPhaseName(c.phase),
             static_cast<unsigned long long>(c.cut));
    char nums[80];
    if (c.arc)
        snprintf(nums, sizeof nums, "%.1f,%.1f,", c.volts, setpoint);
    else
        snprintf(nums, sizeof nums, ",%.1f,", setpoint);
    return head + std::string(nums) + csvField(raw) + "\n";
}

} // namespace thcsim
