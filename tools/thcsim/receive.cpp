// What the device receives: lines checked and reported one by one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "sim.h"

namespace thcsim {

namespace {

// Quotes the offending line, cut to 300 bytes by quoteBytes, and counts it as rejected; callers
// return right after, so the line has no further effect.
void complain(Sim *s, const char *kind, const std::string &what, const std::string &line)
{
    fprintf(stderr, "thcsim: bad %s: %s: \"%s\"\n", kind, what.c_str(),
            quoteBytes(line, 300).c_str());
    s->rejected++;
}

// Unlike complain, the line is still used; only the problems counter grows.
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
    // Warns once per configuration sequence: cfgWarned is cleared when a line of index 0 arrives
    // or the peer goes away.
    if (!s->cfg.saved && !s->cfgWarned) {
        warn(s, "frame before a complete configuration sequence (" + std::to_string(s->cfg.next) +
                    " of 12 lines seen)");
        s->cfgWarned = true;
    }
    // The first frame always counts as changed, since there is no earlier one to compare with.
    bool changed = !s->haveFrame || !sameFrame(f, s->lastFrame);
    // Checking only changed frames keeps a repeated frame from repeating the same warning.
    if (changed && s->cfg.saved) {
        std::string diff = checkFrameAgainstCfg(f, s->cfg);
        if (!diff.empty())
            warn(s, "frame disagrees with the configuration: " + diff);
    }
    // With changesOnly, identical frames are still counted and stored but not printed.
    if (changed || !s->o.changesOnly)
        say("frame %llu: %s", s->frames, describeFrame(f).c_str());
    s->lastFrame = f;
    s->haveFrame = true;
    // Every valid frame, changed or not, becomes the target that advanceVolts moves toward.
    setSetpoint(&s->vm, f.setpoint);
}

void handleCfgLine(Sim *s, const RxLine &l)
{
    int index;
    std::string err = acceptCfgLine(&s->cfg, l.text, &index);
    // Index 0 starts a new sequence, so the frame-before-configuration warning may be given again.
    if (index == 0)
        s->cfgWarned = false;
    if (!err.empty())
        return complain(s, "configuration line", err, l.text);
    s->cfgLines++;
    if (s->cfg.saved)
        say("cfg %d/12: %s -> saved: ready %s, probe %s, dir_out %s, probeen %s", index + 1,
            l.text.c_str(), cfgInvReady(s->cfg) ? "INVERTED" : "NORMAL",
            cfgInvProbe(s->cfg) ? "INVERTED" : "NORMAL", cfgInvDir(s->cfg) ? "INVERTED" : "NORMAL",
            cfgInvProbeEn(s->cfg) ? "INVERTED" : "NORMAL");
    else
        say("cfg %d/12: %s", index + 1, l.text.c_str());
}

void handleLine(Sim *s, const RxLine &l)
{
    // Checked first, since an overlong line's text does not hold the whole line.
    if (l.overlong)
        return complain(
            s, "line",
            std::to_string(l.length) + " bytes, longer than " + std::to_string(maxLineLen), l.text);
    if (l.text.empty())
        return complain(s, "line", "empty line", l.text);
    // Any non-empty line not starting with "CFG:" is parsed as a frame.
    if (l.text.compare(0, 4, "CFG:") == 0)
        return handleCfgLine(s, l);
    handleFrame(s, l);
}

} // namespace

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

bool lineStillThere(Sim *s, ssize_t n)
{
    // Nothing to read now, or interrupted: the line is still up.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // 0 or EIO: no one at the other end. Our own pty waits for the next open.
    if (s->port.ownPty) {
        // The peer flag keeps peerGone to one call per disconnect, however many reads fail.
        if (s->peer)
            peerGone(s);
        return true;
    }
    return false;
}

bool readInput(Sim *s)
{
    char buf[4096];
    for (;;) {
        // Reads until the port is drained; a buffer may finish several lines, and a partial line
        // waits in the assembler for the next read.
        ssize_t n = read(s->port.fd, buf, sizeof buf);
        if (n > 0) {
            RxLine l;
            for (ssize_t i = 0; i < n; i++)
                if (feedByte(&s->la, buf[i], &l))
                    handleLine(s, l);
            continue;
        }
        if (lineStillThere(s, n))
            return true;
        fprintf(stderr, "thcsim: the device hung up%s%s\n", n < 0 ? ": " : "",
                n < 0 ? strerror(errno) : "");
        return false;
    }
}

} // namespace thcsim
