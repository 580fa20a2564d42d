// The running simulator: its state and the steps of its poll loop, shared by
// main.cpp (the loop), receive.cpp (what arrives) and transmit.cpp (what it
// sends).
#pragma once

#include "say.h"
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "cut.h"
#include "options.h"
#include "port.h"
#include "protocol.h"
#include "telemetry.h"

namespace thcsim {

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
    // --cut
    CutScript script;
    unsigned long long cutStep = 0; // the script's next line
    bool cutDone = false;
    FILE *cutLog = nullptr; // --cut-log, null when off or after a write failed
};

// One line on stdout, flushed (say.h).
using ::say;
double monoNow();

// receive.cpp. readInput returns false when the line is gone for good (a
// device that hung up); peerGone forgets the connection of a pty peer.
bool readInput(Sim *s);
void peerGone(Sim *s);
// After a read or write that returned n (0 or below): true when the line
// is still there (nothing to move now, or our pty's peer went away and may
// open it again), false when the device itself is gone (errno tells why).
bool lineStillThere(Sim *s, ssize_t n);

// transmit.cpp. Both return false when the line failed for good.
void sendTelemetry(Sim *s, double t);
bool flushOutput(Sim *s);
// Opens --cut-log and writes its header; "" or the error.
std::string openCutLog(Sim *s);
void closeCutLog(Sim *s);

} // namespace thcsim
