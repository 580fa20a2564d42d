/*
 * Models the arc voltage the device reports and builds its telemetry lines. initVoltModel sets the
 * idle state and seeds the generator, setSetpoint moves the target, and advanceVolts moves the
 * noiseless voltage toward that target by a first-order lag, then adds uniform noise. The
 * generator state is passed by pointer, so callers can share one stream for noise and for random
 * bytes. The line builders format readings, time stamps, broken lines chosen by kind, and overlong
 * lines of a given length.
 */
#include "telemetry.h"

#include <cmath>
#include <cstdio>

namespace thcsim {

void initVoltModel(VoltModel *m, double idle, double tau, double noise, uint64_t seed)
{
    m->idle = idle;
    m->tau = tau;
    m->noise = noise;
    m->target = idle;
    m->volts = idle;
    m->rng = seed ? seed : 1; // xorshift must not start at 0
}

void setSetpoint(VoltModel *m, double setpoint) { m->target = setpoint; }

// Shifts the state in place and returns it scrambled by a multiply, so one seed always gives one
// sequence.
uint64_t nextRandom(uint64_t *s)
{
    uint64_t x = *s;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    *s = x;
    return x * 0x2545F4914F6CDD1DULL;
}

double uniformSigned(uint64_t *s)
{
    // The top 53 bits over 2^53 give [0, 1), scaled to [-1, 1); all-zero top bits give -1.
    return static_cast<double>(nextRandom(s) >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
}

double advanceVolts(VoltModel *m, double dt)
{
    if (dt > 0) {
        // With dt equal to tau, k is about 0.632: from 0 toward 100 the state reaches 63.2. A tau
        // of 0 or below jumps straight to the target.
        double k = m->tau > 0 ? 1.0 - std::exp(-dt / m->tau) : 1.0;
        m->volts += (m->target - m->volts) * k;
    }
    double v = m->volts + m->noise * uniformSigned(&m->rng);
    // Only the returned reading is clamped; the noiseless state is left as it is.
    return v < 0 ? 0.0 : v;
}

std::string telemetryLine(double volts)
{
    char buf[64];
    snprintf(buf, sizeof buf, "V:%.1f\n", volts);
    return buf;
}

std::string stampLine(double msWallClock)
{
    char buf[64];
    // Wraps the time to below 10000 ms: 12345678.9 becomes 5678.9.
    snprintf(buf, sizeof buf, "V:%.1f\n", std::fmod(msWallClock, stampModulo));
    return buf;
}

namespace {
const char *const malformedNames[malformedKinds] = {
    "binary noise",
    "marker without number",
    "lone carriage return line",
    "letters after marker",
    "lower-case marker",
    "negative voltage",
    "empty line",
    "nan",
    "infinite",
    "hexadecimal",
    "carriage return without line feed",
};
}

// Any kind maps to an entry: 13 gives "lone carriage return line".
const char *malformedName(unsigned kind) { return malformedNames[kind % malformedKinds]; }

std::string malformedLine(unsigned kind, uint64_t *rng)
{
    switch (kind % malformedKinds) {
    case 0: {
        // Any byte but the line feed, a zero byte and a top-bit byte for sure.
        std::string s("\x00\xff", 2);
        // Sixteen bytes in all; a line feed is replaced by 0x01, so only the final one ends the
        // line.
        for (int i = 0; i < 14; i++) {
            char c = static_cast<char>(nextRandom(rng) & 0xff);
            s.push_back(c == '\n' ? '\x01' : c);
        }
        return s + "\n";
    }
    case 1:
        return "V:\n";
    case 2:
        return "\r\n";
    case 3:
        return "V:abc\n";
    case 4:
        return "v:12.0\n";
    case 5:
        return "V:-7.5\n";
    case 6:
        return "\n";
    case 7:
        return "V:nan\n";
    case 8:
        return "V:1e999\n";
    case 9:
        return "V:0x1A\n";
    default:
        // Kind 10; with no line feed, the receiver reads this together with the following line.
        return "\r"; // joins the next line
    }
}

std::string overlongLine(size_t len)
{
    std::string s = "V:999.0 ";
    // A len of 20 keeps the 8-byte start and adds 12 X's; a len of 3 leaves "V:9".
    if (len > s.size())
        s.append(len - s.size(), 'X');
    else
        s.resize(len);
    return s + "\n";
}

} // namespace thcsim
