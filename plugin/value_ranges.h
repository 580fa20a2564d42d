// The range within which each value the frame carries means something to the
// THC, beside the settings it checks. A value outside it still goes out as
// the host holds it (the operator's screens are the authority); the status
// line and the cut log say so. No Win32: tested natively.
#pragma once
#include "setting_table.h"

#include <cstddef>

// The IHS's and the steps per millimetre's bounds, which the IHS in steps
// is derived from.
constexpr double ihsLowMm = 0.0, ihsHighMm = 50.0;
constexpr double stepsPerMmLow = 1.0, stepsPerMmHigh = 10000.0;

// Each row: the value, its name as the screens caption it, its unit as the
// screens show it ("" for none), and the lowest and highest value the THC
// can mean. SETTING rows check a setting as it stands; SENT rows a field of
// the frame made from several, through the function of that name
// (frame_format.h).
//   setpoint     the screens' voltage bars run from 50 V to 250 V
//   start delay  the cut chart's pierce delays stay under 2 s; ten seconds is
//                far beyond any pierce, and 500 (milliseconds typed as
//                seconds) is the slip to catch
//   IHS          the chart's cut heights are a few millimetres; no torch
//                probes from 50 mm up, and 5500 (steps typed as mm) is the
//                slip to catch
//   speeds       percent of the THC's step period table: 0 % is its slowest
//                period, 100 % its fastest
//   steps/mm     from the settings file only: the shipped profile's Z axis
//                has 1000 steps per unit (Steps2 in Plasma.xml), a stepper Z
//                with fine microstepping on a fine lead screw stays within a
//                few thousand, and with less than one step per millimetre no
//                IHS can be placed
//   IHS in steps the frame's IHS field, which the THC moves by: within what
//                the two ranges above give together, so it is out only with
//                one of them, and the cut log notes both
// A negative delay or height means nothing either.
#define THC_VALUE_RANGES(SETTING, SENT)                                   \
    SETTING(cfgVSetpoint, "Voltaje", "V", 50.0, 250.0)                    \
    SETTING(cfgStartDelay, "Start delay", "s", 0.0, 10.0)                 \
    SETTING(cfgIHS, "IHS", "mm", ihsLowMm, ihsHighMm)                     \
    SETTING(cfgVelTHC, "Vel THC", "%", 0.0, 100.0)                        \
    SETTING(cfgVelProbe, "Vel probe", "%", 0.0, 100.0)                    \
    SETTING(cfgVelMinTHC, "Vel min THC", "%", 0.0, 100.0)                 \
    SETTING(cfgStepsPerMM, "Pasos/mm", "", stepsPerMmLow, stepsPerMmHigh) \
    SENT(ihsStepsSent, "IHS", "pasos", (ihsLowMm * stepsPerMmLow), (ihsHighMm * stepsPerMmHigh))

struct ValueRange {
    // The setting's variable, as the interface map names it, or the function
    // that makes the frame's field; and the value checked, as `s` makes it.
    const char *var;
    double (*value)(const Settings &s);
    const char *name;
    const char *unit;
    double low, high;
};

#define THC_VALUE_RANGE_ONE(var, name, unit, low, high) +1
enum { valueRangeCount = 0 THC_VALUE_RANGES(THC_VALUE_RANGE_ONE, THC_VALUE_RANGE_ONE) };
#undef THC_VALUE_RANGE_ONE
extern const ValueRange valueRanges[valueRangeCount];

// Whether v lies within the row's range; a value that is not a number does not.
bool withinRange(const ValueRange &range, double v);
// The first row whose value in s is out of range, or -1 when all are within.
int firstOutOfRange(const Settings &s);
// "IHS 5500 mm": the row's name, its value in s (up to three decimals, a full
// stop) and its unit, if it has one.
void formatOutOfRange(const ValueRange &range, const Settings &s, char *buf, size_t size);
