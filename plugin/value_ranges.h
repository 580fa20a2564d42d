// The range within which each value the frame carries means something to the
// THC, beside the settings it checks. A value outside it still goes out as
// the host holds it (the operator's screens are the authority); the status
// line and the cut log say so. No Win32: tested natively.
#pragma once
#include "setting_table.h"

#include <array>
#include <cstddef>

// Each row: the value, its name as the screens caption it, its unit as the
// screens show it ("" for none), and the lowest and highest value the THC
// can mean. First the settings that have a range, in the settings list's
// order and with the range its row gives (settings_list.h, where each
// range's reason is told); then the fields of the frame made from several
// settings, through the function of that name (frame_format.h):
//   IHS in steps the frame's IHS field, which the THC moves by: within what
//                the IHS's and the steps per millimetre's ranges give
//                together, so it is out only with one of them, and the cut
//                log notes both
#define THC_SENT_RANGES(X) \
    X(ihsStepsSent, "IHS", "pasos", (ihsLowMm * stepsPerMmLow), (ihsHighMm * stepsPerMmHigh))

struct ValueRange {
    // The setting's variable, as the interface map names it, or the function
    // that makes the frame's field; and the value checked, as `s` makes it.
    const char *var;
    double (*value)(const Settings &s);
    const char *name;
    const char *unit;
    double low, high;
};

#define THC_VALUE_RANGE_SETTING(kind, var, key, def, save, name, unit, low, high) \
    +(name != nullptr ? 1 : 0)
#define THC_VALUE_RANGE_SENT(field, name, unit, low, high) +1
enum {
    valueRangeCount = 0 THC_SETTINGS(THC_VALUE_RANGE_SETTING) THC_SENT_RANGES(THC_VALUE_RANGE_SENT)
};
#undef THC_VALUE_RANGE_SETTING
#undef THC_VALUE_RANGE_SENT
extern const std::array<ValueRange, valueRangeCount> valueRanges;

// Whether v lies within the row's range; a value that is not a number does not.
bool withinRange(const ValueRange &range, double v);
// Each row's value in `s`, whether it is out of its range, and the first
// row out.
struct RangeCheck {
    double value[valueRangeCount] = {};
    bool out[valueRangeCount] = {};
    int first = -1; // -1 when all are within
};
RangeCheck checkRanges(const Settings &s);
// The first row whose value in s is out of range, or -1 when all are within.
int firstOutOfRange(const Settings &s);
// "IHS 5500 mm": the row's name, its value in s (up to three decimals, a full
// stop) and its unit, if it has one.
void formatOutOfRange(const ValueRange &range, const Settings &s, char *buf, size_t size);
