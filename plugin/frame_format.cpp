#include "frame_format.h"
#include "convert.h"

#include <cstdio>
#include <iterator>

// A speed as the device gets it: below 0 % or not a number is 0 %, the
// slowest; anything else as it is. Only this file's speed rules use it, so
// no header declares it.
double speedPercent(double percent)
{
    // A typo such as -5 must not become the fastest speed the device has.
    return percent >= 0.0 ? percent : 0.0;
}

// 100 % is 100000 steps per second: a period of minStepPeriod ticks.
enum { minStepPeriod = 100 };
constexpr double fastestPercent = 100.0;

double speedSent(double percent)
{
    double p = speedPercent(percent);
    return p < fastestPercent ? p : fastestPercent;
}

int stepPeriod(double percent)
{
    // Maps 1 % to 1667 and 100 % to 100000 steps per second, linearly; the
    // order of operations matches the device firmware's own arithmetic. From
    // 0 % up the rate is above 673, so the period stays below 14843.
    double rate = ((speedPercent(percent) - 1.0) * 98333.0) / 99.0 + 1667.0;
    double ticks = 10000000.0 / rate;
    int period = truncToInt32(ticks);
    return period < minStepPeriod ? minStepPeriod : period;
}

// What each field of the frame carries, in frame order. The readable text
// shows the same fields, the speeds as percentages and the inversions as 0.
enum FrameFieldKind {
    fieldWhole,       // a number, truncated
    fieldThousandths, // a number times 1000, truncated
    fieldIhsSteps,    // the IHS distance in motor steps (ihsStepsSent)
    fieldSpeed,       // a speed: its step period (readable: the percentage)
    fieldFlag,        // an enable flag as it stands
    fieldInversion,   // an inversion flag (readable: 0)
    fieldZero,        // always 0
};

static constexpr struct {
    FrameFieldKind kind;
    double Settings::*number;
    int Settings::*flag;
} frameFields[] = {
    {fieldWhole, &Settings::cfgVSetpoint, nullptr},
    {fieldThousandths, &Settings::cfgStartDelay, nullptr},
    {fieldIhsSteps, &Settings::cfgIHS, nullptr},
    {fieldSpeed, &Settings::cfgVelTHC, nullptr},
    {fieldSpeed, &Settings::cfgVelProbe, nullptr},
    {fieldSpeed, &Settings::cfgVelMinTHC, nullptr},
    {fieldFlag, nullptr, &Settings::enableProbe},
    {fieldFlag, nullptr, &Settings::enableArranca},
    {fieldFlag, nullptr, &Settings::enableTransfer},
    {fieldFlag, nullptr, &Settings::enableReturn},
    {fieldZero, nullptr, nullptr},
    {fieldFlag, nullptr, &Settings::enableTHC},
    {fieldInversion, nullptr, &Settings::invProbe},
    {fieldInversion, nullptr, &Settings::invReady},
    {fieldInversion, nullptr, &Settings::invProbeEn},
    {fieldInversion, nullptr, &Settings::invDir},
    {fieldZero, nullptr, nullptr},
    {fieldZero, nullptr, nullptr},
    {fieldZero, nullptr, nullptr},
};
constexpr int frameFieldCount = static_cast<int>(std::size(frameFields));

// Each row names the setting its kind reads and no other, so a row with a
// member forgotten fails the build rather than an Update.
static_assert(
    [] {
        for (const auto &f : frameFields) {
            bool number = f.kind == fieldWhole || f.kind == fieldThousandths ||
                          f.kind == fieldIhsSteps || f.kind == fieldSpeed;
            bool flag = f.kind == fieldFlag || f.kind == fieldInversion;
            if ((f.number != nullptr) != number || (f.flag != nullptr) != flag)
                return false;
        }
        return true;
    }(),
    "a frame field without the setting its kind reads");

// Appends printf-style text at buf[*len], never past size - 1; *len stays
// the length actually held.
static void append(char *buf, size_t size, int *len, const char *format, int value)
{
    size_t at = static_cast<size_t>(*len);
    if (at + 1 >= size)
        return;
    int n = snprintf(buf + at, size - at, format, value);
    if (n < 0)
        return;
    *len = static_cast<size_t>(n) >= size - at ? static_cast<int>(size - 1) : *len + n;
}

// The whole number a field of one of the three number kinds carries for v.
static int wholeField(FrameFieldKind kind, const Settings &s, double v)
{
    if (kind == fieldThousandths)
        return truncToInt32(v * 1000.0);
    if (kind == fieldIhsSteps)
        return truncToInt32(v * s.cfgStepsPerMM);
    return truncToInt32(v);
}

int ihsStepsSent(const Settings &s) { return wholeField(fieldIhsSteps, s, s.cfgIHS); }

static int formatFields(const Settings &s, bool readable, char *buf, size_t size)
{
    if (size == 0)
        return 0;
    buf[0] = '\0';
    int len = 0;
    for (int i = 0; i < frameFieldCount; ++i) {
        const auto &f = frameFields[i];
        const char *format = i ? ",%d" : "%d";
        int value = 0;
        switch (f.kind) {
        case fieldWhole:
        case fieldThousandths:
        case fieldIhsSteps:
            value = wholeField(f.kind, s, s.*f.number);
            break;
        case fieldSpeed:
            value = readable ? truncToInt32(speedSent(s.*f.number)) : stepPeriod(s.*f.number);
            if (readable)
                format = ",%d%%";
            break;
        case fieldFlag:
            value = s.*f.flag;
            break;
        case fieldInversion:
            value = readable ? 0 : s.*f.flag;
            break;
        case fieldZero:
            break;
        }
        append(buf, size, &len, format, value);
    }
    if (!readable)
        append(buf, size, &len, "\n", 0);
    return len;
}

int formatFrame(const Settings &s, char *buf, size_t size)
{
    return formatFields(s, false, buf, size);
}

int formatReadable(const Settings &s, char *buf, size_t size)
{
    return formatFields(s, true, buf, size);
}

int valueSent(const Settings &s, double Settings::*number, SentForm *form)
{
    *form = sentNot;
    for (const auto &f : frameFields) {
        if (!number || f.number != number)
            continue;
        if (f.kind == fieldSpeed) {
            *form = sentPercent;
            return truncToInt32(speedSent(s.*number));
        }
        *form = f.kind == fieldThousandths ? sentThousandths
                : f.kind == fieldIhsSteps  ? sentSteps
                                           : sentWhole;
        return wholeField(f.kind, s, s.*number);
    }
    return 0;
}

static int clampLength(int written, size_t size)
{
    if (written < 0 || size == 0)
        return 0;
    return static_cast<size_t>(written) >= size ? static_cast<int>(size - 1) : written;
}

// The device applies the lines in this order and stores them on the closing
// SAVE. A line without an inversion flag is always NORMAL.
static constexpr struct {
    const char *name;
    int Settings::*inverted;
} cfgLines[] = {
    {"START_IN", nullptr},
    {"START_OUT", nullptr},
    {"READY", &Settings::invReady},
    {"DOWN_IN", nullptr},
    {"UP_IN", nullptr},
    {"PROBE", &Settings::invProbe},
    {"STEP_IN", nullptr},
    {"STEP_OUT", nullptr},
    {"DIR_IN", nullptr},
    {"DIR_OUT", &Settings::invDir},
    {"PROBEEN", &Settings::invProbeEn},
};
static_assert(std::size(cfgLines) == cfgLineCount - 1, "one row for each line but the SAVE");

int formatCfgLine(int index, const Settings &s, char *buf, size_t size)
{
    if (index == cfgLineCount - 1)
        return clampLength(snprintf(buf, size, "CFG:SAVE\n"), size);
    if (index < 0 || index >= cfgLineCount - 1)
        return -1;
    const auto &line = cfgLines[index];
    const char *value = line.inverted && s.*line.inverted ? "INVERTED" : "NORMAL";
    return clampLength(snprintf(buf, size, "CFG:%s,%s\n", line.name, value), size);
}
