/*
 * Picks the out-of-range values that the host holds in user DROs and formats what setting them
 * back to their defaults says. valuesToReset matches each valueRanges row to its settings row by
 * variable name. formatResets joins each formatReset text with ", " into one bounded buffer.
 */
#include "value_reset.h"

#include <cstdio>
#include <cstring>

// The settings row of the variable `var`, or null.
static const Setting *settingOf(const char *var)
{
    for (size_t i = 0; i < settingCount; ++i)
        if (strcmp(settingRows[i].var, var) == 0)
            return &settingRows[i];
    return nullptr;
}

ValueResets valuesToReset(const Settings &s)
{
    ValueResets resets;
    for (int i = 0; i < valueRangeCount; ++i) {
        const ValueRange &range = valueRanges[i];
        const Setting *setting = settingOf(range.var);
        if (!setting || setting->source != fromDro || withinRange(range, range.value(s)))
            continue;
        // At most one item per range row, so count never passes valueRangeCount.
        resets.items[resets.count++] = {setting->hostNumber, setting->def, i};
    }
    return resets;
}

void formatReset(const ValueReset &reset, char *buf, size_t size)
{
    // Formatted against defaultSettings, so the text shows the default being restored, not the
    // unusable value.
    formatOutOfRange(valueRanges[reset.range], defaultSettings(), buf, size);
}

void formatResets(const ValueResets &resets, char *buf, size_t size)
{
    if (size == 0)
        return;
    buf[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < resets.count && used + 1 < size; ++i) {
        char one[statusTextSize];
        formatReset(resets.items[i], one, sizeof one);
        int n = snprintf(buf + used, size - used, "%s%s", i ? ", " : "", one);
        if (n < 0)
            break;
        // snprintf returns the untruncated length; on truncation used clamps to size - 1, so the
        // loop condition stops further items.
        used += static_cast<size_t>(n) < size - used ? static_cast<size_t>(n) : size - used - 1;
    }
}
