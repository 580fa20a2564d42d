// What the device sends: telemetry on a schedule (following the setpoint,
// stamped, or the cut script), with the broken lines asked for, through a
// bounded queue; and the CSV of a played cut.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "sim.h"

namespace thcsim {

namespace {

// Bytes we hold for a peer that is slower than our rate; past this we drop
// whole lines instead of growing.
constexpr size_t maxQueued = 65536;

double msWallClock()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (ts.tv_sec % 86400) * 1000.0 + ts.tv_nsec / 1e6;
}

std::string isoNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    return isoLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

// Returns false when the line was dropped (the peer is too slow).
bool queueLine(Sim *s, const std::string &line)
{
    if (s->outq.size() + line.size() > maxQueued) {
        s->dropped++;
        return false;
    }
    s->outq += line;
    s->sent++;
    return true;
}

// A log that cannot be written stops; the device goes on.
void cutLogFailed(Sim *s)
{
    fprintf(stderr, "thcsim: cannot write the cut log %s: %s; the log stops here\n",
            s->o.cutLog.c_str(), strerror(errno));
    s->problems++;
    fclose(s->cutLog);
    s->cutLog = nullptr;
}

void logCutRow(Sim *s, double t, const CutSample &c, double setpoint, const std::string &line)
{
    if (!s->cutLog)
        return;
    std::string row = cutLogRow(std::llround(t * 1000), isoNow(), c, setpoint, line);
    if (fputs(row.c_str(), s->cutLog) == EOF)
        cutLogFailed(s);
}

void sendCutLine(Sim *s, double t)
{
    double setpoint = s->haveFrame ? s->lastFrame.setpoint : s->o.setpoint;
    CutSample c = cutSample(s->script, s->cutStep, setpoint);
    if (c.done) {
        s->silent = true;
        say("cut: %llu cuts played, telemetry stopped",
            static_cast<unsigned long long>(s->script.cuts));
        return;
    }
    s->cutStep++; // the script goes on even when a line is dropped
    std::string line = cutLine(c);
    s->lastVolts = c.volts;
    if (queueLine(s, line))
        logCutRow(s, t, c, setpoint, line);
}

void sendFollowLine(Sim *s, double t)
{
    if (s->o.stamp) {
        queueLine(s, stampLine(msWallClock()));
    } else {
        s->lastVolts = advanceVolts(&s->vm, t - s->lastVoltTime);
        s->lastVoltTime = t;
        queueLine(s, telemetryLine(s->lastVolts));
    }
    if (s->o.malformed && ++s->goodSinceMalformed >= s->o.malformedEvery) {
        s->goodSinceMalformed = 0;
        queueLine(s, malformedLine(s->malformedKind++, &s->vm.rng));
    }
    if (s->o.overlong && ++s->goodSinceOverlong >= s->o.overlongEvery) {
        s->goodSinceOverlong = 0;
        queueLine(s, overlongLine(s->o.overlongLen));
    }
}

} // namespace

void sendTelemetry(Sim *s, double t)
{
    double period = 1.0 / s->o.rate;
    if (t - s->nextTx > 1.0)
        s->nextTx = t; // came back from a pause: no burst
    while (t >= s->nextTx && !s->silent) {
        s->nextTx += period;
        if (s->o.cut)
            sendCutLine(s, t);
        else
            sendFollowLine(s, t);
    }
    if (s->cutLog && fflush(s->cutLog) != 0)
        cutLogFailed(s);
}

bool flushOutput(Sim *s)
{
    while (!s->outq.empty()) {
        ssize_t n = write(s->port.fd, s->outq.data(), s->outq.size());
        if (n > 0) {
            s->outq.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (lineStillThere(s, n))
            return true;
        fprintf(stderr, "thcsim: cannot write to the device: %s\n", strerror(errno));
        return false;
    }
    return true;
}

std::string openCutLog(Sim *s)
{
    if (s->o.cutLog.empty())
        return "";
    s->cutLog = fopen(s->o.cutLog.c_str(), "w");
    if (!s->cutLog)
        return "cannot write the cut log " + s->o.cutLog + ": " + strerror(errno);
    if (fputs(cutLogHeader, s->cutLog) == EOF || fflush(s->cutLog) != 0) {
        std::string err = "cannot write the cut log " + s->o.cutLog + ": " + strerror(errno);
        fclose(s->cutLog);
        s->cutLog = nullptr;
        return err;
    }
    return "";
}

void closeCutLog(Sim *s)
{
    if (s->cutLog && fclose(s->cutLog) != 0)
        fprintf(stderr, "thcsim: cannot write the cut log %s: %s\n", s->o.cutLog.c_str(),
                strerror(errno));
    s->cutLog = nullptr;
}

} // namespace thcsim
