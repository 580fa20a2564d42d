// Command line of thcsim. Pure logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cut.h"

namespace thcsim {

struct Options {
    std::string device;   // existing tty to open, or
    std::string link;     // path to symlink to a pty of our own
    double rate = 10.0;   // telemetry lines per second, 0 = none
    double noise = 0.5;   // volts
    double idle = 5.0;    // volts before the first frame
    double tau = 0.3;     // seconds
    double duration = -1; // seconds; < 0 = unlimited
    double hangupAfter = -1;
    double silentAfter = -1;
    double summary = -1;
    bool malformed = false;
    uint64_t malformedEvery = 4;
    bool overlong = false;
    uint64_t overlongLen = 300;
    uint64_t overlongEvery = 10;
    bool stamp = false;
    bool changesOnly = false;
    bool strict = false;
    uint64_t seed = 1;
    bool help = false;
    // --cut: a scripted arc instead of following the setpoint
    bool cut = false;
    uint64_t cuts = 3;
    double phaseSeconds[cutPhaseCount] = {
#define THCSIM_PHASE_DEFAULT(name, seconds, what) seconds,
        THCSIM_CUT_PHASES(THCSIM_PHASE_DEFAULT)
#undef THCSIM_PHASE_DEFAULT
    };
    double drift = 0.2;    // volts per second of arc
    double setpoint = 140; // volts, until the first frame
    std::string cutLog;    // CSV of what was sent, "" = none
};

// Returns an empty string when the arguments are valid, else the message.
std::string parseOptions(int argc, const char *const *argv, Options *o);
std::string helpText();

// The cut script the options describe.
CutScript cutScriptOf(const Options &o);

} // namespace thcsim
