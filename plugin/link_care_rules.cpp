#include "link_care_rules.h"

#include "bounds.h"
#include "convert.h"
#include "window_ids.h"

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

unsigned long parseSilenceMs(const char *text)
{
    // Plain digits with at most one decimal point: no sign, no exponent, so
    // "-1" and "1e9" are refused rather than read.
    int digits = 0, points = 0;
    for (const char *c = text; *c; ++c) {
        if (*c >= '0' && *c <= '9')
            ++digits;
        else if (*c == '.' && ++points == 1)
            continue;
        else
            return 0;
    }
    if (digits == 0 || digits > maxSilenceDigits)
        return 0;
    bool found = false;
    double seconds = parseDecimal(text, false, &found);
    if (!found || seconds <= 0.0 || seconds > maxSilenceSeconds)
        return 0;
    unsigned long ms = static_cast<unsigned long>(seconds * 1000.0 + 0.5);
    return ms > 0 ? ms : 1; // a tiny figure still means "on"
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

static const char *dropText(LinkDrop why)
{
    switch (why) {
    case dropShortWrite:
        return textDropShortWrite;
    case dropWriteFailed:
        return textDropWriteFailed;
    case dropReadFailed:
        return textDropReadFailed;
    case dropPortFailed:
        return textDropPortFailed;
    default:
        return nullptr;
    }
}

void formatReconnecting(const char *port, LinkDrop why, char *buf, size_t size)
{
    if (const char *reason = dropText(why))
        snprintf(buf, size, textReconnectingWhyFormat, port, reason);
    else
        snprintf(buf, size, textReconnectingFormat, port);
}

void formatSilent(const char *port, char *buf, size_t size)
{
    snprintf(buf, size, textSilentFormat, port);
}
