#include "frame_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

FrameInput defaults()
{
    FrameInput in;
    in.vSetpoint = 140.0;
    in.startDelay = 0.5;
    in.ihs = 7.0;
    in.stepsPerMM = 500.0;
    in.velTHC = 90.0;
    in.velProbe = 70.0;
    in.velMinTHC = 10.0;
    in.enableProbe = in.enableArranca = in.enableTransfer = in.enableReturn = in.enableTHC = 1;
    in.invProbe = in.invReady = in.invProbeEn = in.invDir = 0;
    return in;
}

std::string frame(const FrameInput &in)
{
    char buf[frameBufSize];
    int n = formatFrame(in, buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
    return buf;
}

std::string readable(const FrameInput &in)
{
    char buf[readableBufSize];
    formatReadable(in, buf, sizeof buf);
    return buf;
}

TEST(PluginFrame, StepPeriodReferenceValues)
{
    // The rate r = ((p-1)*98333)/99 + 1667 reaches zero near p = -0.678.
    double tinyRate = 1.0 + (0.0001 - 1667.0) * 99.0 / 98333.0;
    struct {
        double percent;
        int period;
    } cases[] = {
        {1, 5998},   {10, 942},  {50, 198},  {70, 142},  {90, 111},       {99, 101},
        {100, 100},  {150, 100}, {1e9, 100}, {0, 14842}, {tinyRate, 100}, // quotient past the int32 range
        {-5, 100},                                                        // rate below zero
        {-inf, 100}, {inf, 100}, {nan, 100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stepPeriod(c.percent), c.period) << c.percent;
}

TEST(PluginFrame, DefaultFrame)
{
    EXPECT_EQ(frame(defaults()), "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
}

TEST(PluginFrame, FieldsTruncateAndSaturate)
{
    FrameInput in = defaults();
    in.vSetpoint = 99.9;
    in.startDelay = 0.0005;
    in.ihs = -1.5;
    EXPECT_EQ(frame(in), "99,0,-750,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");

    in = defaults();
    in.vSetpoint = 1e12;
    in.startDelay = -1e12;
    in.ihs = nan;
    EXPECT_EQ(frame(in), "2147483647,-2147483648,0,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");

    in = defaults();
    in.ihs = 1e200;
    in.stepsPerMM = 1e200; // product is infinite
    EXPECT_EQ(frame(in), "140,500,2147483647,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
}

TEST(PluginFrame, FlagsAndInversionsInTheirFields)
{
    FrameInput in = defaults();
    in.enableProbe = 0;
    in.enableTransfer = 2; // as read from a hand-edited file, before any LED refresh
    in.enableTHC = 0;
    in.invProbe = 1;
    in.invReady = 2;
    in.invProbeEn = 3;
    in.invDir = -4;
    EXPECT_EQ(frame(in), "140,500,3500,111,142,942,0,1,2,1,0,0,1,2,3,-4,0,0,0\n");
}

TEST(PluginFrame, LongestFrameIsNeverCut)
{
    FrameInput in = defaults();
    in.vSetpoint = in.startDelay = in.ihs = -1e300;
    in.stepsPerMM = 1.0;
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
    EXPECT_EQ(readable(defaults()), "140,500,3500,90%,70%,10%,1,1,1,1,0,1,0,0,0,0,0,0,0");

    FrameInput in = defaults();
    in.velTHC = 99.9;
    in.velProbe = nan;
    in.velMinTHC = -1e20;
    in.invReady = 1; // the readable text never shows the inversions
    EXPECT_EQ(readable(in), "140,500,3500,99%,0%,-2147483648%,1,1,1,1,0,1,0,0,0,0,0,0,0");
}

TEST(PluginFrame, ReadableTextIsCutAt127)
{
    FrameInput in = defaults();
    in.vSetpoint = in.startDelay = in.velTHC = in.velProbe = in.velMinTHC = -1e300;
    in.ihs = -1e300;
    in.enableProbe = in.enableArranca = in.enableTransfer = in.enableReturn = in.enableTHC =
        -2147483647 - 1;
    char buf[readableBufSize];
    memset(buf, 'x', sizeof buf);
    int n = formatReadable(in, buf, sizeof buf);
    EXPECT_EQ(n, 127);
    EXPECT_EQ(strlen(buf), 127u);
    EXPECT_EQ(std::string(buf, 12), "-2147483648,");
}

TEST(PluginFrame, ConfigurationSequence)
{
    FrameInput in = defaults();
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
    EXPECT_EQ(formatCfgLine(12, in, buf, sizeof buf), -1);
    EXPECT_EQ(formatCfgLine(-1, in, buf, sizeof buf), -1);
}

TEST(PluginFrame, EachInversionFlagPicksItsOwnLine)
{
    struct {
        int FrameInput::*flag;
        int line;
    } cases[] = {
        {&FrameInput::invReady, 2},
        {&FrameInput::invProbe, 5},
        {&FrameInput::invDir, 9},
        {&FrameInput::invProbeEn, 10},
    };
    for (const auto &c : cases) {
        FrameInput in = defaults();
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
