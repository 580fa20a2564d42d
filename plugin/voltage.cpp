#include "voltage.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the longest decimal number at s: sign, digits, optional fraction
// after a full stop, optional exponent. 0 when s starts with no number. The
// device never sends "inf", "nan", hex or a decimal comma, so none is taken.
static size_t numberLength(const char *s)
{
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (s[i] == '.') {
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

double extractVoltage(const char *line)
{
    const char *marker = strstr(line, "V:");
    if (!marker)
        return -1.0;
    const char *s = marker + 2;
    while (isSpace(*s))
        ++s;
    size_t len = numberLength(s);
    if (len == 0)
        return -1.0; // a marker without a figure is no reading: DRO 1000 keeps its value

    // strtod reads the decimal point of the current locale, which a host may
    // have set to a comma: hand it the number with that point in place.
    char number[512];
    if (len >= sizeof number)
        len = sizeof number - 1;
    memcpy(number, s, len);
    number[len] = '\0';
    const char *point = localeconv()->decimal_point;
    if (point && point[0] && point[0] != '.' && !point[1]) {
        char *dot = strchr(number, '.');
        if (dot)
            *dot = point[0];
    }
    return strtod(number, nullptr);
}
