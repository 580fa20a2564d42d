#include "frame_format.h"
#include "frame_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::string frame(const Settings &in)
{
    char buf[frameBufSize];
    int n = formatFrame(in, buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    return buf;
}

std::string readable(const Settings &in)
{
    char buf[readableBufSize];
    formatReadable(in, buf, sizeof buf);
    return buf;
}

// The frame and readable text of the defaults, which the cases below change
// a few fields of.
std::string defaultFrame() { return frame(defaultSettings()); }
std::string defaultReadable() { return readable(defaultSettings()); }

TEST(PluginFrame, StepPeriodReferenceValues)
{
    // The rate r = ((p-1)*98333)/99 + 1667 reaches zero near p = -0.678: just
    // above that the quotient would pass the int32 range.
    double tinyRate = 1.0 + (0.0001 - 1667.0) * 99.0 / 98333.0;
    struct {
        double percent;
        int period;
    } cases[] = {
        {1, 5998},
        {10, 942},
        {50, 198},
        {70, 142},
        {90, 111},
        {99, 101},
        {100, 100},
        {150, 100},
        {1e9, 100},
        {inf, 100},
        {0, 14842},
        {-0.0, 14842},
        // Below 0 % or no number at all is the slowest speed, never the fastest.
        {tinyRate, 14842},
        {-5, 14842},
        {-1e300, 14842},
        {-inf, 14842},
        {nan, 14842},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepPeriod(c.percent), c.period) << c.percent;
}

TEST(PluginFrame, DefaultFrame)
{
    // Pinned on purpose: the device's reference frame for the default settings.
    EXPECT_EQ(defaultFrame(), "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
}

TEST(PluginFrame, FieldsTruncateAndSaturate)
{
    Settings in = defaultSettings();
    in.cfgVSetpoint = 99.9;
    in.cfgStartDelay = 0.0005;
    in.cfgIHS = -1.5;
    EXPECT_EQ(frame(in), withFields(defaultFrame(), 0, "99,0,-750"));

    in = defaultSettings();
    in.cfgVSetpoint = 1e12;
    in.cfgStartDelay = -1e12;
    in.cfgIHS = nan;
    EXPECT_EQ(frame(in), withFields(defaultFrame(), 0, "2147483647,-2147483648,0"));

    in = defaultSettings();
    in.cfgIHS = 1e200;
    in.cfgStepsPerMM = 1e200; // product is infinite
    EXPECT_EQ(frame(in), withFields(defaultFrame(), 2, "2147483647"));
}

TEST(PluginFrame, FlagsAndInversionsInTheirFields)
{
    Settings in = defaultSettings();
    in.enableProbe = 0;
    in.enableTransfer = 2; // as read from a hand-edited file, before any LED refresh
    in.enableTHC = 0;
    in.invProbe = 1;
    in.invReady = 2;
    in.invProbeEn = 3;
    in.invDir = -4;
    EXPECT_EQ(frame(in), withFields(defaultFrame(), 6, "0,1,2,1,0,0,1,2,3,-4"));
}

TEST(PluginFrame, LongestFrameIsNeverCut)
{
    Settings in = defaultSettings();
    in.cfgVSetpoint = in.cfgStartDelay = in.cfgIHS = -1e300;
    in.cfgStepsPerMM = 1.0;
    in.enableProbe = in.enableArranca = in.enableTransfer = in.enableReturn = in.enableTHC =
        -2147483647 - 1;
    in.invProbe = in.invReady = in.invProbeEn = in.invDir = -2147483647 - 1;
    std::string f = frame(in);
    EXPECT_LE(f.size(), 188u);
    EXPECT_EQ(f.substr(f.size() - 7), ",0,0,0\n");
    EXPECT_EQ(f.substr(0, 12), "-2147483648,");
}

TEST(PluginFrame, ReadableText)
{
    // Pinned on purpose: the TX view of the default settings, as the operator reads it.
    EXPECT_EQ(defaultReadable(), "140,500,3500,90%,70%,10%,1,1,1,1,0,1,0,0,0,0,0,0,0");

    Settings in = defaultSettings();
    in.invReady = 1; // the readable text never shows the inversions
    EXPECT_EQ(readable(in), defaultReadable());
}

// The TX view shows each speed as it goes out, whatever the host holds (the
// status line names that): below 0 % or no number as 0 %, above 100 % as
// 100 %, a fraction cut off. The frame's period is the one that speed makes.
TEST(PluginFrame, ReadableSpeedsAreTheSpeedsSent)
{
    struct {
        double percent;
        const char *shown;
        const char *period;
    } cases[] = {
        {-5, "0%", "14842"},  {0, "0%", "14842"},    {99.9, "99%", "100"},
        {100, "100%", "100"}, {1000, "100%", "100"}, {nan, "0%", "14842"},
        {inf, "100%", "100"}, {1e20, "100%", "100"}, {-inf, "0%", "14842"},
    };
    double Settings::*speeds[] = {&Settings::cfgVelTHC, &Settings::cfgVelProbe,
                                  &Settings::cfgVelMinTHC};
    for (int field = 0; field < 3; ++field)
        for (const auto &c : cases) {
            Settings in = defaultSettings();
            in.*speeds[field] = c.percent;
            EXPECT_EQ(readable(in), withFields(defaultReadable(), 3 + field, c.shown))
                << c.percent << " in speed " << field;
            EXPECT_EQ(frame(in), withFields(defaultFrame(), 3 + field, c.period))
                << c.percent << " in speed " << field;
        }
}

// At its longest (every field at its widest, the speeds at most "100%") the
// TX view fits its buffer whole; a smaller buffer cuts it, never overruns.
TEST(PluginFrame, LongestReadableTextIsNeverCut)
{
    Settings in = defaultSettings();
    in.cfgVSetpoint = in.cfgStartDelay = in.cfgIHS = -1e300;
    in.cfgVelTHC = in.cfgVelProbe = in.cfgVelMinTHC = 1e300;
    in.enableProbe = in.enableArranca = in.enableTransfer = in.enableReturn = in.enableTHC =
        -2147483647 - 1;
    char buf[readableBufSize];
    memset(buf, 'x', sizeof buf);
    int n = formatReadable(in, buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    EXPECT_LT(n, readableBufSize - 1);
    EXPECT_EQ(std::string(buf, 12), "-2147483648,");
    EXPECT_EQ(std::string(buf).substr(static_cast<size_t>(n) - 14), ",0,0,0,0,0,0,0");

    char small[64];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(formatReadable(in, small, sizeof small), 63);
    EXPECT_EQ(strlen(small), 63u);
    EXPECT_EQ(std::string(small, 63), std::string(buf, 63));
}

TEST(PluginFrame, ConfigurationSequence)
{
    Settings in = defaultSettings();
    in.invReady = 1;
    const char *expected[] = {
        "CFG:START_IN,NORMAL\n", "CFG:START_OUT,NORMAL\n", "CFG:READY,INVERTED\n",
        "CFG:DOWN_IN,NORMAL\n",  "CFG:UP_IN,NORMAL\n",     "CFG:PROBE,NORMAL\n",
        "CFG:STEP_IN,NORMAL\n",  "CFG:STEP_OUT,NORMAL\n",  "CFG:DIR_IN,NORMAL\n",
        "CFG:DIR_OUT,NORMAL\n",  "CFG:PROBEEN,NORMAL\n",   "CFG:SAVE\n",
    };
    ASSERT_EQ(sizeof expected / sizeof expected[0], static_cast<size_t>(cfgLineCount));
    for (int i = 0; i < cfgLineCount; ++i) {
        char buf[cfgLineBufSize];
        int n = formatCfgLine(i, in, buf, sizeof buf);
        EXPECT_STREQ(buf, expected[i]) << i;
        EXPECT_EQ(static_cast<size_t>(n), strlen(expected[i]));
    }
    char buf[cfgLineBufSize];
    EXPECT_EQ(formatCfgLine(cfgLineCount, in, buf, sizeof buf), -1);
    EXPECT_EQ(formatCfgLine(-1, in, buf, sizeof buf), -1);
}

TEST(PluginFrame, EachInversionFlagPicksItsOwnLine)
{
    struct {
        int Settings::*flag;
        int line;
    } cases[] = {
        {&Settings::invReady, 2},
        {&Settings::invProbe, 5},
        {&Settings::invDir, 9},
        {&Settings::invProbeEn, 10},
    };
    for (const auto &c : cases) {
        Settings in = defaultSettings();
        in.*c.flag = -1; // any non-zero value inverts
        for (int i = 0; i < cfgLineCount - 1; ++i) {
            char buf[cfgLineBufSize];
            formatCfgLine(i, in, buf, sizeof buf);
            bool inverted = strstr(buf, ",INVERTED\n") != nullptr;
            EXPECT_EQ(inverted, i == c.line) << buf;
        }
    }
}

} // namespace
