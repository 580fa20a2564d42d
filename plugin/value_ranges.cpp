/*
 * Builds one table of every value the THC gives a range to, checks a Settings against it, and
 * formats an out-of-range value for the status line. settingRanges holds one row per setting, with
 * a null name where the setting has no range. rangesTable packs the named rows, followed by the
 * frame's derived fields, into valueRanges at static initialization. checkRanges, firstOutOfRange
 * and formatOutOfRange all read rows from that one table.
 */
#include "value_ranges.h"

#include "bounds.h"
#include "convert.h"
#include "frame_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// A setting's value as a range row checks it; only numbers have ranges.
static constexpr double asNumber(double v) { return v; }
static constexpr double asNumber(int v) { return v; }
static constexpr double asNumber(unsigned long v) { return static_cast<double>(v); }
// Text settings read as 0 so that every row's lambda has the same double-returning type.
static constexpr double asNumber(const SettingText &) { return 0.0; }

// Adapts an int-returning frame field function to the double(*)(const Settings &) slot of a
// ValueRange.
template <int (*field)(const Settings &)> static double sentIn(const Settings &s)
{
    return field(s);
}

// Every setting's row, a null name where it has no range, then the frame's
// fields that are ranged.
static constexpr ValueRange settingRanges[] = {
#define THC_VALUE_RANGE_SETTING(kind, var, key, def, save, name, unit, low, high) \
    {#var, [](const Settings &s) { return asNumber(s.var); }, name, unit, low, high},
    THC_SETTINGS(THC_VALUE_RANGE_SETTING)
#undef THC_VALUE_RANGE_SETTING
};
static constexpr ValueRange sentRanges[] = {
#define THC_VALUE_RANGE_SENT(field, name, unit, low, high) \
    {#field, sentIn<field>, name, unit, low, high},
    THC_SENT_RANGES(THC_VALUE_RANGE_SENT)
#undef THC_VALUE_RANGE_SENT
};

static constexpr std::array<ValueRange, valueRangeCount> rangesTable()
{
    std::array<ValueRange, valueRangeCount> table = {};
    // n ends at exactly valueRangeCount, because the enum counts the same rows: the named setting
    // rows plus every sent row.
    size_t n = 0;
    for (const ValueRange &r : settingRanges)
        if (r.name)
            table[n++] = r;
    for (const ValueRange &r : sentRanges)
        table[n++] = r;
    return table;
}

const std::array<ValueRange, valueRangeCount> valueRanges = rangesTable();

bool withinRange(const ValueRange &range, double v) { return v >= range.low && v <= range.high; }

RangeCheck checkRanges(const Settings &s)
{
    RangeCheck check;
    for (int i = 0; i < valueRangeCount; ++i) {
        check.value[i] = valueRanges[i].value(s);
        // A NaN value compares false against both bounds, so it counts as out.
        check.out[i] = !withinRange(valueRanges[i], check.value[i]);
        if (check.out[i] && check.first < 0)
            check.first = i;
    }
    return check;
}

int firstOutOfRange(const Settings &s) { return checkRanges(s).first; }

// Three decimals at most, without the zeros that end them: "5500", "0.5".
static void formatShort(double v, char *buf, size_t size)
{
    if (std::isnan(v)) {
        snprintf(buf, size, "%s", "?"); // the C runtimes disagree on how NaN looks
        return;
    }
    formatDecimal3(v, buf, size);
    // Exponent forms are left alone, because trimming their zeros would change the exponent;
    // "0.500" becomes "0.5" and "5500.000" becomes "5500".
    if (!strchr(buf, '.') || strchr(buf, 'e') || strchr(buf, 'E'))
        return;
    size_t len = strlen(buf);
    while (len > 0 && buf[len - 1] == '0')
        buf[--len] = '\0';
    if (len > 0 && buf[len - 1] == '.')
        buf[--len] = '\0';
}

void formatOutOfRange(const ValueRange &range, const Settings &s, char *buf, size_t size)
{
    char number[iniNumberSize];
    formatShort(range.value(s), number, sizeof number);
    // With an empty unit no space is added: "IHS 5500" rather than "IHS 5500 ".
    snprintf(buf, size, "%s %s%s%s", range.name, number, range.unit[0] ? " " : "", range.unit);
}
