#include "value_ranges.h"

#include "bounds.h"
#include "convert.h"
#include "frame_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

template <double Settings::*member> static double settingIn(const Settings &s) { return s.*member; }

template <int (*field)(const Settings &)> static double sentIn(const Settings &s)
{
    return field(s);
}

const ValueRange valueRanges[valueRangeCount] = {
#define THC_VALUE_RANGE_SETTING(var, name, unit, low, high) \
    {#var, settingIn<&Settings::var>, name, unit, low, high},
#define THC_VALUE_RANGE_SENT(field, name, unit, low, high) \
    {#field, sentIn<field>, name, unit, low, high},
    THC_VALUE_RANGES(THC_VALUE_RANGE_SETTING, THC_VALUE_RANGE_SENT)
#undef THC_VALUE_RANGE_SETTING
#undef THC_VALUE_RANGE_SENT
};

bool withinRange(const ValueRange &range, double v) { return v >= range.low && v <= range.high; }

int firstOutOfRange(const Settings &s)
{
    for (int i = 0; i < valueRangeCount; ++i)
        if (!withinRange(valueRanges[i], valueRanges[i].value(s)))
            return i;
    return -1;
}

// Three decimals at most, without the zeros that end them: "5500", "0.5".
static void formatShort(double v, char *buf, size_t size)
{
    if (std::isnan(v)) {
        snprintf(buf, size, "%s", "?"); // the C runtimes disagree on how NaN looks
        return;
    }
    formatDecimal3(v, buf, size);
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
    snprintf(buf, size, "%s %s%s%s", range.name, number, range.unit[0] ? " " : "", range.unit);
}
