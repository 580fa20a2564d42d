// thcsim: plays the THC device on a serial line (see --help).
// One thread, one poll loop: receive and check lines, send telemetry on a
// schedule, print what happens one line at a time.
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "options.h"
#include "port.h"
#include "protocol.h"
#include "telemetry.h"

using namespace thcsim;

namespace {

volatile sig_atomic_t stopSignal = 0;
void onStopSignal(int sig) { stopSignal = sig; }

// Bytes we hold for a peer that is slower than our rate; past this we drop
// whole lines instead of growing.
constexpr size_t maxQueued = 65536;

struct Sim {
    Options o;
    Port port;
    bool peer = false;
    LineAssembler la;
    CfgState cfg;
    bool cfgWarned = false; // "frame before configuration" said for this sequence
    Frame lastFrame = {};
    bool haveFrame = false;
    VoltModel vm;
    double lastVoltTime = 0;
    double lastVolts = 0;
    bool silent = false;
    std::string outq;
    double nextTx = 0;
    unsigned long long frames = 0, cfgLines = 0, rejected = 0, problems = 0;
    unsigned long long sent = 0, dropped = 0, goodSinceMalformed = 0, goodSinceOverlong = 0;
    unsigned malformedKind = 0;
    double start = 0;
};

double monoNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double msWallClock()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (ts.tv_sec % 86400) * 1000.0 + ts.tv_nsec / 1e6;
}

void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    putchar('\n');
    fflush(stdout);
}

void complain(Sim *s, const char *kind, const std::string &what, const std::string &line)
{
    fprintf(stderr, "thcsim: bad %s: %s: \"%s\"\n", kind, what.c_str(),
            quoteBytes(line, 300).c_str());
    s->rejected++;
}

void warn(Sim *s, const std::string &what)
{
    fprintf(stderr, "thcsim: warning: %s\n", what.c_str());
    s->problems++;
}

void handleFrame(Sim *s, const RxLine &l)
{
    Frame f;
    std::string err = parseFrame(l.text, &f);
    if (!err.empty())
        return complain(s, "frame", err, l.text);
    s->frames++;
    if (!s->cfg.saved && !s->cfgWarned) {
        warn(s, "frame before a complete configuration sequence (" + std::to_string(s->cfg.next) +
                    " of 12 lines seen)");
        s->cfgWarned = true;
    }
    bool changed = !s->haveFrame || !sameFrame(f, s->lastFrame);
    if (changed && s->cfg.saved) {
        std::string diff = checkFrameAgainstCfg(f, s->cfg);
        if (!diff.empty())
            warn(s, "frame disagrees with the configuration: " + diff);
    }
    if (changed || !s->o.changesOnly)
        say("frame %llu: %s", s->frames, describeFrame(f).c_str());
    s->lastFrame = f;
    s->haveFrame = true;
    setSetpoint(&s->vm, f.setpoint);
}

void handleLine(Sim *s, const RxLine &l)
{
    if (l.overlong)
        return complain(
            s, "line",
            std::to_string(l.length) + " bytes, longer than " + std::to_string(maxLineLen), l.text);
    if (l.text.empty())
        return complain(s, "line", "empty line", l.text);
    if (l.text.compare(0, 4, "CFG:") == 0) {
        int index;
        std::string err = acceptCfgLine(&s->cfg, l.text, &index);
        if (index == 0)
            s->cfgWarned = false;
        if (!err.empty())
            return complain(s, "configuration line", err, l.text);
        s->cfgLines++;
        if (s->cfg.saved)
            say("cfg %d/12: %s -> saved: ready %s, probe %s, dir_out %s, probeen %s", index + 1,
                l.text.c_str(), cfgInvReady(s->cfg) ? "INVERTED" : "NORMAL",
                cfgInvProbe(s->cfg) ? "INVERTED" : "NORMAL",
                cfgInvDir(s->cfg) ? "INVERTED" : "NORMAL",
                cfgInvProbeEn(s->cfg) ? "INVERTED" : "NORMAL");
        else
            say("cfg %d/12: %s", index + 1, l.text.c_str());
        return;
    }
    handleFrame(s, l);
}

void peerGone(Sim *s)
{
    s->peer = false;
    dropUnread(s->port);
    s->outq.clear();
    s->la = LineAssembler();
    s->cfg = CfgState(); // the next connection must configure the device again
    s->cfgWarned = false;
    say("port: closed by the other side");
}

// Returns false when the line is gone for good (a device that hung up).
bool readInput(Sim *s)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(s->port.fd, buf, sizeof buf);
        if (n > 0) {
            RxLine l;
            for (ssize_t i = 0; i < n; i++)
                if (feedByte(&s->la, buf[i], &l))
                    handleLine(s, l);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        // 0 or EIO: no one at the other end.
        if (s->port.ownPty) {
            if (s->peer)
                peerGone(s);
            return true;
        }
        fprintf(stderr, "thcsim: the device hung up%s%s\n", n < 0 ? ": " : "",
                n < 0 ? strerror(errno) : "");
        return false;
    }
}

bool flushOutput(Sim *s)
{
    while (!s->outq.empty()) {
        ssize_t n = write(s->port.fd, s->outq.data(), s->outq.size());
        if (n > 0) {
            s->outq.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        if (s->port.ownPty) {
            if (s->peer)
                peerGone(s);
            return true;
        }
        fprintf(stderr, "thcsim: cannot write to the device: %s\n", strerror(errno));
        return false;
    }
    return true;
}

void queueLine(Sim *s, const std::string &line)
{
    if (s->outq.size() + line.size() > maxQueued) {
        s->dropped++;
        return;
    }
    s->outq += line;
    s->sent++;
}

void sendTelemetry(Sim *s, double t)
{
    double period = 1.0 / s->o.rate;
    if (t - s->nextTx > 1.0)
        s->nextTx = t; // came back from a pause: no burst
    while (t >= s->nextTx) {
        s->nextTx += period;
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
}

void printSummary(Sim *s, double t)
{
    std::string cfg = s->cfg.saved ? "cfg saved" : "cfg " + std::to_string(s->cfg.next) + "/12";
    say("summary: %.1f s, port %s, %s, %llu frames, %llu rejected, %llu warnings, %llu lines sent, "
        "V %.1f%s%s",
        t, s->peer ? "open" : "closed", cfg.c_str(), s->frames, s->rejected, s->problems, s->sent,
        s->lastVolts, s->haveFrame ? ", last frame: " : "",
        s->haveFrame ? describeFrame(s->lastFrame).c_str() : "");
}

double earliest(double a, double b) { return b >= 0 && (a < 0 || b < a) ? b : a; }

} // namespace

int main(int argc, char **argv)
{
    Sim sim;
    Sim *s = &sim;
    std::string err = parseOptions(argc, argv, &s->o);
    if (!err.empty()) {
        fprintf(stderr, "thcsim: %s (see thcsim --help)\n", err.c_str());
        return 2;
    }
    if (s->o.help) {
        fputs(helpText(), stdout);
        return 0;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    // Signals are taken only inside ppoll, so a stop cannot slip in between
    // the check of the flag and the wait.
    sigset_t stopSet, waitMask;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    sigaddset(&stopSet, SIGHUP);
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    err =
        s->o.link.empty() ? openDevice(s->o.device, &s->port) : openLinkedPty(s->o.link, &s->port);
    if (!err.empty()) {
        fprintf(stderr, "thcsim: %s\n", err.c_str());
        return 1;
    }
    if (s->port.ownPty)
        say("ready: %s linked as %s, %g lines/s", s->port.slavePath.c_str(), s->o.link.c_str(),
            s->o.rate);
    else
        say("ready: %s, %g lines/s", s->o.device.c_str(), s->o.rate);

    initVoltModel(&s->vm, s->o.idle, s->o.tau, s->o.noise, s->o.seed);
    s->lastVolts = s->o.idle;
    s->start = monoNow();
    double nextSummary = s->o.summary > 0 ? s->o.summary : -1;
    int status = 0;
    std::string reason;

    for (;;) {
        double t = monoNow() - s->start;
        if (stopSignal) {
            reason = stopSignal == SIGINT ? "interrupted" : "terminated";
            break;
        }
        if (s->o.hangupAfter >= 0 && t >= s->o.hangupAfter) {
            say("hangup: closing the line after %.1f s", t);
            reason = "hung up";
            break;
        }
        if (s->o.duration >= 0 && t >= s->o.duration) {
            reason = "duration reached";
            break;
        }
        if (s->o.silentAfter >= 0 && t >= s->o.silentAfter && !s->silent) {
            s->silent = true;
            say("silent: telemetry stopped after %.1f s", t);
        }
        bool present = peerPresent(s->port);
        if (present && !s->peer) {
            s->peer = true;
            dropUnread(s->port); // nothing stale from before this open
            s->nextTx = t;
            if (s->port.ownPty)
                say("port: opened by the other side");
        } else if (!present && s->peer) {
            if (!readInput(s)) {
                status = 1;
                reason = "device hung up";
                break;
            }
            if (s->peer)
                peerGone(s);
        }
        if (s->peer && !s->silent && s->o.rate > 0)
            sendTelemetry(s, t);
        if (s->peer && !flushOutput(s)) {
            status = 1;
            reason = "write failed";
            break;
        }
        if (nextSummary >= 0 && t >= nextSummary) {
            printSummary(s, t);
            while (nextSummary <= t)
                nextSummary += s->o.summary;
        }

        // Sleep until the next thing to do, or input.
        double wake = -1;
        if (s->peer && !s->silent && s->o.rate > 0)
            wake = earliest(wake, s->nextTx);
        wake = earliest(wake, nextSummary);
        wake = earliest(wake, s->o.duration);
        wake = earliest(wake, s->o.hangupAfter);
        if (!s->silent)
            wake = earliest(wake, s->o.silentAfter);
        // A pty master reports a hang-up while no one holds the other side, so
        // it cannot be waited on then: look again every 20 ms instead.
        if (!s->peer)
            wake = earliest(wake, t + 0.02);
        struct pollfd pf = {s->port.fd,
                            static_cast<short>(POLLIN | (s->outq.empty() ? 0 : POLLOUT)), 0};
        double dt = wake < 0 ? 1.0 : wake - t;
        if (dt < 0)
            dt = 0;
        if (dt > 1.0)
            dt = 1.0;
        struct timespec ts = {static_cast<time_t>(dt),
                              static_cast<long>((dt - static_cast<time_t>(dt)) * 1e9)};
        int r = ppoll(&pf, s->peer ? 1 : 0, &ts, &waitMask);
        if (r > 0 && (pf.revents & (POLLIN | POLLHUP | POLLERR)) && !readInput(s)) {
            status = 1;
            reason = "device hung up";
            break;
        }
    }

    closePort(&s->port);
    if (s->o.strict && status == 0 && s->rejected + s->problems > 0)
        status = 3;
    say("exit: %s, %llu cfg lines, %llu frames, %llu rejected, %llu warnings, %llu lines sent, "
        "%llu dropped",
        reason.c_str(), s->cfgLines, s->frames, s->rejected, s->problems, s->sent, s->dropped);
    return status;
}
