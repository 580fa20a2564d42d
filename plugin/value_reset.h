// Setting the values the THC cannot mean back to the plug-in's defaults, for
// a shop whose kept profile holds an older plug-in's numbers: which host
// DROs to set, and to what. No Win32: tested natively.
#pragma once
#include "bounds.h"
#include "value_ranges.h"

#include <cstddef>

// One value to set back: the host's user DRO that holds it, the plug-in's
// default for it, and the ranges table's row.
struct ValueReset {
    int dro;
    double value;
    int range; // index into valueRanges
};
// Every value of `s` out of its range that the host holds in a user DRO, in
// the ranges table's order, at most valueRangeCount; a value that comes from
// the settings file alone is the operator's to change there.
struct ValueResets {
    int count = 0;
    ValueReset items[valueRangeCount];
};
ValueResets valuesToReset(const Settings &s);

// One value set back, with its default: "IHS 7 mm" (the cut log's row).
void formatReset(const ValueReset &reset, char *buf, size_t size);
// All of them, for the status line: "Start delay 0.5 s, IHS 7 mm".
void formatResets(const ValueResets &resets, char *buf, size_t size);
