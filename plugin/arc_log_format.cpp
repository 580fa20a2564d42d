/*
 * Builds the cut log's text into caller buffers: the ISO time, reading rows, event rows, the
 * frame's part of a reading and the log file's path. Each row is a chain of appends that stops at
 * the first one that would not fit. finish then empties the buffer and returns 0, so a caller gets
 * a whole row or nothing. The frame's part walks arcColumns, which is built from the same column
 * list as the header, so its fields stay in the header's order.
 */
#include "arc_log_format.h"

#include "bounds.h"
#include "convert.h"
#include "frame_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void formatIsoTime(const ClockTime &t, char *buf, size_t size)
{
    snprintf(buf, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
             t.minute, t.second, t.millisecond);
}

// Appends text at buf[*len]; false, with the buffer as it was, when it would
// not fit.
static bool add(char *buf, size_t size, size_t *len, const char *text)
{
    size_t n = strlen(text);
    // The +1 keeps room for the terminator, which memcpy copies along with the text: with size 8
    // and len 5, "ab" fits (5+2+1=8) but "abc" does not.
    if (*len + n + 1 > size)
        return false;
    memcpy(buf + *len, text, n + 1);
    *len += n;
    return true;
}

// Three decimals with a full stop. Within the range of whole thousandths
// that fit 64 bits (all a THC reports) the digits are made by hand from an
// integer, far cheaper inside Update than the C runtime's formatting;
// anything else goes the settings file's way.
// The decimal digits of v, terminated, at the end of out.
static const char *digitsOf(unsigned long long v, char (&out)[digitsSize], int atLeast = 1)
{
    char *p = out + sizeof out - 1;
    *p = '\0';
    int n = 0;
    // A do-while, so 0 still gives "0"; atLeast pads with leading zeros, so 7 with atLeast 3 gives
    // "007".
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
        ++n;
    } while (v || n < atLeast);
    return p;
}

static bool addNumber(char *buf, size_t size, size_t *len, double value)
{
    // Written as a negated test so that NaN and the infinities also take formatDecimal3's path.
    if (!(value > -1e15 && value < 1e15)) {
        char number[iniNumberSize];
        formatDecimal3(value, number, sizeof number);
        return add(buf, size, len, ",") && add(buf, size, len, number);
    }
    // The value is rounded once to whole thousandths and then split into whole and fraction:
    // 12.3456 gives m 12346, so the text is ",12.346".
    long long m = llround(value * 1000.0);
    // The magnitude is taken in unsigned arithmetic, so negating m cannot overflow a signed value.
    unsigned long long a =
        m < 0 ? 0ull - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m);
    char whole[digitsSize], fraction[digitsSize];
    // The sign comes from m, not from value: -0.0004 rounds to m 0 and is written ",0.000", with
    // no minus sign.
    return add(buf, size, len, m < 0 ? ",-" : ",") &&
           add(buf, size, len, digitsOf(a / 1000, whole)) && add(buf, size, len, ".") &&
           add(buf, size, len, digitsOf(a % 1000, fraction, 3));
}

static bool addStart(char *buf, size_t size, size_t *len, unsigned long ms, const char *time)
{
    char digits[digitsSize];
    return add(buf, size, len, digitsOf(ms, digits)) && add(buf, size, len, ",") &&
           add(buf, size, len, time);
}

// What the adds made, or nothing at all: a row is never cut.
static int finish(bool ok, char *buf, size_t len)
{
    if (!ok)
        buf[0] = '\0';
    return ok ? static_cast<int>(len) : 0;
}

namespace {

struct ArcColumn {
    ArcColumnKind kind;
    double Settings::*number;
    int Settings::*flag;
};

#define THC_ARC_COLUMN(name, kind, number, flag) {kind, number, flag},
// One entry per column, in the order of THC_ARC_COLUMNS, the list arcColumnNames also uses for the
// header.
constexpr ArcColumn arcColumns[] = {THC_ARC_COLUMNS(THC_ARC_COLUMN)};
#undef THC_ARC_COLUMN

// formatArcReading writes these three in this order before the frame's part.
static_assert(arcColumns[0].kind == columnMs && arcColumns[1].kind == columnTime &&
                  arcColumns[2].kind == columnVolts,
              "a reading starts with ms, time and volts");

} // namespace

int formatArcSent(const Settings &sent, char *buf, size_t size)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    size_t len = 0;
    bool ok = true;
    // The ms, time and volts kinds match no branch here and add nothing; formatArcReading writes
    // those fields itself.
    for (const ArcColumn &c : arcColumns) {
        if (c.kind == columnWhole) {
            char text[flagTextSize];
            // Truncated to the whole number the frame carries, not rounded.
            snprintf(text, sizeof text, ",%d", truncToInt32(sent.*c.number));
            ok = ok && add(buf, size, &len, text);
        } else if (c.kind == columnSpeed) {
            ok = ok && addNumber(buf, size, &len, speedSent(sent.*c.number));
        } else if (c.kind == columnFlag) {
            char text[flagTextSize];
            snprintf(text, sizeof text, ",%d", sent.*c.flag);
            ok = ok && add(buf, size, &len, text);
        }
    }
    return finish(ok, buf, len);
}

int formatArcReading(unsigned long ms, const char *time, double volts, const char *sent, char *buf,
                     size_t size)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    size_t len = 0;
    bool ok = addStart(buf, size, &len, ms, time) && addNumber(buf, size, &len, volts) &&
              add(buf, size, &len, sent) && add(buf, size, &len, "\n");
    return finish(ok, buf, len);
}

int formatArcEvent(unsigned long ms, const char *time, const char *event, const char *detail,
                   char *buf, size_t size)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    size_t len = 0;
    bool ok = addStart(buf, size, &len, ms, time) && add(buf, size, &len, ",#") &&
              add(buf, size, &len, event);
    // A null or empty detail adds neither the blank nor any text.
    if (ok && detail && detail[0])
        ok = add(buf, size, &len, " ") && add(buf, size, &len, detail);
    ok = ok && add(buf, size, &len, "\n");
    return finish(ok, buf, len);
}

static bool isAbsolute(const char *name)
{
    bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                 name[1] == ':';
    return drive || name[0] == '\\' || name[0] == '/';
}

int resolveArcLogPath(const char *hostFolder, const char *name, char *out, size_t size)
{
    if (size == 0)
        return 0;
    int n;
    if (isAbsolute(name)) {
        n = snprintf(out, size, "%s", name);
    } else {
        size_t folder = strlen(hostFolder);
        bool slash =
            folder > 0 && (hostFolder[folder - 1] == '\\' || hostFolder[folder - 1] == '/');
        // No separator is added when the folder is empty or already ends in a slash: "C:\host" and
        // "log.csv" give "C:\host\log.csv".
        n = snprintf(out, size, "%s%s%s", hostFolder, slash || folder == 0 ? "" : "\\", name);
    }
    // A negative n is an output error and n >= size means snprintf cut the path; both leave out
    // empty so a cut path is never used.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}
