#include "voltage.h"

#include "convert.h"

#include <cstring>

double extractVoltage(const char *line)
{
    const char *marker = strstr(line, "V:");
    if (!marker)
        return -1.0;
    // A marker before no number reads as 0 V: a device that reports "V:OFF"
    // or "V:---" without an arc must not leave the last arc voltage standing.
    bool found = false;
    return parseDecimal(marker + 2, false, &found);
}
