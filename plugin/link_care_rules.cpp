#include "link_care_rules.h"

#include "bounds.h"
#include "convert.h"

#include <cctype>
#include <cstdio>

int parseAutoConnect(const char *text) { return text[0] == '1' && text[1] == '\0'; }

int parseComPort(const char *text, char *port, size_t size)
{
    if (size > 0)
        port[0] = '\0';
    if (toupper(static_cast<unsigned char>(text[0])) != 'C' ||
        toupper(static_cast<unsigned char>(text[1])) != 'O' ||
        toupper(static_cast<unsigned char>(text[2])) != 'M')
        return 0;
    const char *digits = text + 3;
    if (digits[0] < '1' || digits[0] > '9')
        return 0; // none, or a leading zero (COM0, COM03)
    long number = 0;
    for (const char *d = digits; *d; ++d) {
        if (*d < '0' || *d > '9')
            return 0;
        number = number * 10 + (*d - '0');
        if (number > maxPortNumber)
            return 0;
    }
    int n = snprintf(port, size, "COM%ld", number);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size > 0)
            port[0] = '\0';
        return 0;
    }
    return 1;
}

// SinDatos's figure in seconds, into *seconds: plain digits with at most one
// decimal point, a full stop or a comma as in every number of the file; no
// sign, no exponent, so "-1" and "1e9" are refused rather than read.
static bool readSilenceSeconds(const char *text, double *seconds)
{
    int digits = 0, points = 0;
    for (const char *c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9')
            ++digits;
        else if ((*c == '.' || *c == ',') && ++points == 1)
            continue;
        else
            return false;
    }
    if (digits == 0 || digits > maxSilenceDigits)
        return false;
    bool found = false;
    *seconds = parseDecimal(text, true, &found);
    return found;
}

unsigned long parseSilenceMs(const char *text)
{
    double seconds = 0.0;
    if (!readSilenceSeconds(text, &seconds) || seconds <= 0.0 || seconds > maxSilenceSeconds)
        return 0;
    unsigned long ms = static_cast<unsigned long>(seconds * 1000.0 + 0.5);
    return ms > 0 ? ms : 1; // a tiny figure still means "on"
}

bool silenceSettingValid(const char *text)
{
    double seconds = 0.0;
    return !text[0] || (readSilenceSeconds(text, &seconds) && seconds <= maxSilenceSeconds);
}

bool portSettingValid(const char *text)
{
    char port[portNameSize];
    return !text[0] || parseComPort(text, port, sizeof port);
}

std::uint32_t reconnectWaitMs(std::uint32_t now, std::uint32_t lastTry)
{
    std::uint32_t since = now - lastTry;
    return since >= reconnectEveryMs ? 0 : reconnectEveryMs - since;
}

bool silenceDue(std::uint32_t now, std::uint32_t lastLine, unsigned long limitMs)
{
    return limitMs > 0 && static_cast<std::uint32_t>(now - lastLine) >= limitMs;
}
