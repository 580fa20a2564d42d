// Command line of thcsim. Pure logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    unsigned malformedEvery = 4;
    bool overlong = false;
    size_t overlongLen = 300;
    unsigned overlongEvery = 10;
    bool stamp = false;
    bool changesOnly = false;
    bool strict = false;
    uint64_t seed = 1;
    bool help = false;
};

// Returns an empty string when the arguments are valid, else the message.
std::string parseOptions(int argc, const char *const *argv, Options *o);
const char *helpText();

} // namespace thcsim
