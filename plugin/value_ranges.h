// The range within which each value the frame carries means something to the
// THC, beside the settings it checks. A value outside it still goes out as
// the host holds it (the operator's screens are the authority); the status
// line and the cut log say so. No Win32: tested natively.
#pragma once
#include "setting_table.h"

#include <cstddef>

// Each row: the setting, its name as the screens caption it, its unit as the
// screens show it, and the lowest and highest value the THC can mean.
//   setpoint     the screens' voltage bars run from 50 V to 250 V
//   start delay  the cut chart's pierce delays stay under 2 s; ten seconds is
//                far beyond any pierce, and 500 (milliseconds typed as
//                seconds) is the slip to catch
//   IHS          the chart's cut heights are a few millimetres; no torch
//                probes from 50 mm up, and 5500 (steps typed as mm) is the
//                slip to catch
//   speeds       percent of the THC's step period table: 0 % is its slowest
//                period, 100 % its fastest
// A negative delay or height means nothing either.
#define THC_VALUE_RANGES(X)                         \
    X(cfgVSetpoint, "Voltaje", "V", 50.0, 250.0)    \
    X(cfgStartDelay, "Start delay", "s", 0.0, 10.0) \
    X(cfgIHS, "IHS", "mm", 0.0, 50.0)               \
    X(cfgVelTHC, "Vel THC", "%", 0.0, 100.0)        \
    X(cfgVelProbe, "Vel probe", "%", 0.0, 100.0)    \
    X(cfgVelMinTHC, "Vel min THC", "%", 0.0, 100.0)

struct ValueRange {
    const char *var; // the setting's variable, as the interface map names it
    double Settings::*value;
    const char *name;
    const char *unit;
    double low, high;
};

#define THC_VALUE_RANGE_ONE(var, name, unit, low, high) +1
enum { valueRangeCount = 0 THC_VALUE_RANGES(THC_VALUE_RANGE_ONE) };
#undef THC_VALUE_RANGE_ONE
extern const ValueRange valueRanges[valueRangeCount];

// Whether v lies within the row's range; a value that is not a number does not.
bool withinRange(const ValueRange &range, double v);
// The first row whose value in s is out of range, or -1 when all are within.
int firstOutOfRange(const Settings &s);
// "IHS 5500 mm": the row's name, its value in s (up to three decimals, a full
// stop) and its unit.
void formatOutOfRange(const ValueRange &range, const Settings &s, char *buf, size_t size);
