// The cut script of `thcsim --cut`: what the THC device reports while the
// torch pierces, cuts, meets a corner and a void, and goes off, cut after
// cut. Pure logic: line number, script and setpoint in, phase and voltage
// out, so every rule here is unit-tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace thcsim {

// The kinds of phase, with their default lengths in seconds and what they
// are. X-list: the names, the defaults and the help text come from here.
#define THCSIM_CUT_PHASES(X)                                 \
    X(idle, 1.0, "no arc, before the pierce")                \
    X(pierce, 0.4, "the spike at pierce height")             \
    X(settle, 0.6, "down onto the cut voltage")              \
    X(cut, 1.5, "steady cut (three stretches a cut)")        \
    X(corner, 0.8, "the machine slows: voltage up and back") \
    X(void, 0.3, "over a hole: a sharp jump")                \
    X(off, 0.5, "one V:0.0 line, then the no-arc form")

enum CutPhase {
#define THCSIM_PHASE_ENUM(name, seconds, what) phase_##name,
    THCSIM_CUT_PHASES(THCSIM_PHASE_ENUM)
#undef THCSIM_PHASE_ENUM
        cutPhaseCount
};

const char *cutPhaseName(CutPhase p);
const char *cutPhaseHelp(CutPhase p);
// The phase of that name, or cutPhaseCount when there is none.
CutPhase cutPhaseByName(const std::string &name);

// One cut is this sequence of stretches; "cut" comes back after the corner
// and after the void.
constexpr CutPhase cutSequence[] = {phase_idle, phase_pierce, phase_settle, phase_cut, phase_corner,
                                    phase_cut,  phase_void,   phase_cut,    phase_off};
constexpr size_t cutSequenceLen = sizeof cutSequence / sizeof cutSequence[0];

// Shape of the arc, in volts above the cut voltage.
constexpr double pierceRise = 50.0; // peak of the pierce spike
constexpr double cornerRise = 15.0; // top of the corner
constexpr double voidJump = 35.0;   // while over the void

// What the device sends when there is no arc.
constexpr const char *noArcLine = "V:OFF\n";

struct CutScript {
    double seconds[cutPhaseCount] = { // length of each kind of phase
#define THCSIM_PHASE_DEFAULT(name, seconds, what) seconds,
        THCSIM_CUT_PHASES(THCSIM_PHASE_DEFAULT)
#undef THCSIM_PHASE_DEFAULT
    };
    uint64_t cuts = 3;
    double rate = 10.0; // lines per second
    double noise = 0.5; // amplitude of the uniform noise, volts
    double drift = 0.2; // volts per second of arc: consumable wear
    uint64_t seed = 1;
};

struct CutSample {
    bool done = false; // past the last cut: nothing more to send
    CutPhase phase = phase_idle;
    uint64_t cut = 0; // 1..cuts
    bool arc = false; // false: the no-arc form
    double volts = 0; // when arc
};

// Line `step` (0, 1, 2, ... in the order sent, one every 1/rate seconds) of
// the script, around `setpoint` volts. A phase lasts its length times the
// rate, rounded, and at least one line.
CutSample cutSample(const CutScript &s, uint64_t step, double setpoint);

// The line the device sends for a sample, line feed included.
std::string cutLine(const CutSample &c);

// --- the CSV of what was sent ----------------------------------------------

// ms since thcsim started, local wall-clock time, phase, cut number, volts
// (empty for the no-arc form), the setpoint the script followed, the line as
// sent without its line feed.
constexpr const char *cutLogHeader = "ms,time,phase,cut,volts,setpoint,line\n";

// "2026-12-17T11:42:03.125" from the broken-down local time and the
// milliseconds of that second.
std::string isoLocalTime(int year, int month, int day, int hour, int minute, int second, int ms);

// One row, line feed included. `line` is the line as sent (its line feed is
// left out); it is quoted when it holds a comma, a quote or a line break.
std::string cutLogRow(long long ms, const std::string &isoTime, const CutSample &c, double setpoint,
                      const std::string &line);

} // namespace thcsim
