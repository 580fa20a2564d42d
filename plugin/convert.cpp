#include "convert.h"

#include "bounds.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int truncToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value); // C++ conversion truncates toward zero
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the decimal number at s, as parseDecimal takes it; 0 when s does
// not start with one.
static size_t decimalLength(const char *s, bool acceptComma)
{
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (s[i] == '.' || (acceptComma && s[i] == ',')) {
        size_t j = i + 1;
        size_t fraction = 0;
        while (isDigit(s[j])) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-')
            ++j;
        if (isDigit(s[j])) {
            while (isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The C runtime's decimal point now; '.' when it has none of one byte.
static char runtimePoint()
{
    const char *point = localeconv()->decimal_point;
    return point && point[0] && !point[1] ? point[0] : '.';
}

double parseDecimal(const char *s, bool acceptComma, bool *found)
{
    while (isBlank(*s))
        ++s;
    size_t len = decimalLength(s, acceptComma);
    *found = len > 0;
    if (len == 0)
        return 0.0;
    // strtod only knows the runtime's point: hand it the number with that
    // point in place of ours. Nothing else in the grammar depends on locale.
    char number[numberTextSize];
    if (len >= sizeof number)
        len = sizeof number - 1; // a longer run of digits is cut, not overrun
    memcpy(number, s, len);
    number[len] = '\0';
    char point = runtimePoint();
    for (char *p = number; *p; ++p)
        if (*p == '.' || *p == ',')
            *p = point;
    return strtod(number, nullptr);
}

void formatDecimal3(double value, char *buf, size_t size)
{
    if (size == 0)
        return;
    // Three decimals as a rule; a value too large for them (from about 1e26
    // on in 31 characters) would be cut into another number, so it goes in
    // exponent form, which reads back as the same double.
    int n = snprintf(buf, size, "%.3f", value);
    if (n < 0 || static_cast<size_t>(n) >= size)
        snprintf(buf, size, "%.17g", value);
    char point = runtimePoint();
    if (point != '.')
        if (char *p = strchr(buf, point))
            *p = '.';
}
