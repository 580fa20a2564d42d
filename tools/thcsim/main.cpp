// thcsim: plays the THC device on a serial line (see --help).
// One thread, one poll loop: receive and check lines, send telemetry on a
// schedule, print what happens one line at a time.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <string>

#include "sim.h"

namespace thcsim {

double monoNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace thcsim

using namespace thcsim;

namespace {

volatile sig_atomic_t stopSignal = 0;
void onStopSignal(int sig) { stopSignal = sig; }

// How the loop ends: set once, by the step that ends it.
struct Ending {
    bool done = false;
    int status = 0;
    std::string reason;
};

void end(Ending *e, int status, const char *reason)
{
    e->done = true;
    e->status = status;
    e->reason = reason;
}

// Signals are taken only inside ppoll, so a stop cannot slip in between the
// check of the flag and the wait. Returns the mask to wait with.
sigset_t takeStopSignals()
{
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t stopSet, waitMask;
    sigemptyset(&stopSet);
    for (int sig : stops)
        sigaddset(&stopSet, sig);
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    for (int sig : stops) {
        sigdelset(&waitMask, sig);
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    return waitMask;
}

// Opens the line (and the cut log) and says so; "" or the error.
std::string openLine(Sim *s)
{
    std::string err =
        s->o.link.empty() ? openDevice(s->o.device, &s->port) : openLinkedPty(s->o.link, &s->port);
    if (err.empty())
        err = openCutLog(s);
    if (!err.empty())
        return err;
    const char *mode = s->o.cut ? ", playing cuts" : "";
    if (s->port.ownPty)
        say("ready: %s linked as %s, %g lines/s%s", s->port.slavePath.c_str(), s->o.link.c_str(),
            s->o.rate, mode);
    else
        say("ready: %s, %g lines/s%s", s->o.device.c_str(), s->o.rate, mode);
    initVoltModel(&s->vm, s->o.idle, s->o.tau, s->o.noise, s->o.seed);
    s->lastVolts = s->o.idle;
    s->script = cutScriptOf(s->o);
    return "";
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

// The timed events: stop, hang-up, end of the run, silence.
void checkClock(Sim *s, double t, Ending *e)
{
    if (stopSignal)
        return end(e, 0, stopSignal == SIGINT ? "interrupted" : "terminated");
    if (s->o.hangupAfter >= 0 && t >= s->o.hangupAfter) {
        say("hangup: closing the line after %.1f s", t);
        return end(e, 0, "hung up");
    }
    if (s->o.duration >= 0 && t >= s->o.duration)
        return end(e, 0, "duration reached");
    if (s->o.silentAfter >= 0 && t >= s->o.silentAfter && !s->silent) {
        s->silent = true;
        say("silent: telemetry stopped after %.1f s", t);
    }
}

bool sending(const Sim *s) { return s->peer && !s->silent && s->o.rate > 0; }

// The other side came or went; telemetry goes out and the queue drains.
void serviceLine(Sim *s, double t, Ending *e)
{
    bool present = peerPresent(s->port);
    if (present && !s->peer) {
        s->peer = true;
        dropUnread(s->port); // nothing stale from before this open
        s->nextTx = t;
        if (s->port.ownPty)
            say("port: opened by the other side");
    } else if (!present && s->peer) {
        if (!readInput(s))
            return end(e, 1, "device hung up");
        if (s->peer)
            peerGone(s);
    }
    if (sending(s))
        sendTelemetry(s, t);
    if (s->peer && !flushOutput(s))
        end(e, 1, "write failed");
}

double earliest(double a, double b) { return b >= 0 && (a < 0 || b < a) ? b : a; }

// Sleeps until the next thing to do, or input, and reads what came.
void waitForWork(Sim *s, double t, double nextSummary, const sigset_t *waitMask, Ending *e)
{
    double wake = -1;
    if (sending(s))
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
    struct pollfd pf = {s->port.fd, static_cast<short>(POLLIN | (s->outq.empty() ? 0 : POLLOUT)),
                        0};
    double dt = wake < 0 ? 1.0 : wake - t;
    if (dt < 0)
        dt = 0;
    if (dt > 1.0)
        dt = 1.0;
    struct timespec ts = {static_cast<time_t>(dt),
                          static_cast<long>((dt - static_cast<time_t>(dt)) * 1e9)};
    int r = ppoll(&pf, s->peer ? 1 : 0, &ts, waitMask);
    if (r > 0 && (pf.revents & (POLLIN | POLLHUP | POLLERR)) && !readInput(s))
        end(e, 1, "device hung up");
}

int finish(Sim *s, const Ending &e)
{
    closePort(&s->port);
    closeCutLog(s);
    int status = e.status;
    if (s->o.strict && status == 0 && s->rejected + s->problems > 0)
        status = 3;
    say("exit: %s, %llu cfg lines, %llu frames, %llu rejected, %llu warnings, %llu lines sent, "
        "%llu dropped",
        e.reason.c_str(), s->cfgLines, s->frames, s->rejected, s->problems, s->sent, s->dropped);
    return status;
}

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
        fputs(helpText().c_str(), stdout);
        return 0;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    sigset_t waitMask = takeStopSignals();
    err = openLine(s);
    if (!err.empty()) {
        fprintf(stderr, "thcsim: %s\n", err.c_str());
        closePort(&s->port);
        return 1;
    }

    s->start = monoNow();
    double nextSummary = s->o.summary > 0 ? s->o.summary : -1;
    Ending e;
    for (;;) {
        double t = monoNow() - s->start;
        checkClock(s, t, &e);
        if (!e.done)
            serviceLine(s, t, &e);
        if (e.done)
            break;
        if (nextSummary >= 0 && t >= nextSummary) {
            printSummary(s, t);
            while (nextSummary <= t)
                nextSummary += s->o.summary;
        }
        waitForWork(s, t, nextSummary, &waitMask, &e);
        if (e.done)
            break;
    }
    return finish(s, e);
}
