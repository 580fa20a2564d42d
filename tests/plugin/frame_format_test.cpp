#include "convert.h"
#include "frame_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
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

TEST(PluginConvert, TruncatesTowardZeroAndSaturates)
{
    struct { double in; int out; } cases[] = {
        {1.9, 1}, {-1.9, -1}, {-0.5, 0}, {0.0, 0}, {2147483646.9, 2147483646},
        {2147483647.0, 2147483647}, {1e12, 2147483647}, {inf, 2147483647},
        {-2147483648.0, -2147483647 - 1}, {-2147483648.9, -2147483647 - 1},
        {-1e300, -2147483647 - 1}, {-inf, -2147483647 - 1}, {nan, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
}

TEST(PluginConvert, DecimalTextReadAsTheSettingsFileHoldsIt)
{
    // With a comma allowed (the settings file) and without (telemetry).
    struct { const char *text; bool comma; double value; bool found; } cases[] = {
        {"0.500", true, 0.5, true},
        {"0,500", true, 0.5, true},    // saved under a comma locale
        {"0,500", false, 0.0, true},   // the comma ends the number
        {"  -1.5e2x", true, -150.0, true},
        {"+7", true, 7.0, true},
        {".5", true, 0.5, true},
        {",5", true, 0.5, true},
        {"5.", true, 5.0, true},
        {"1.234,5", true, 1.234, true}, // one point only
        {"1e", true, 1.0, true},
        {"abc", true, 0.0, false},
        {"", true, 0.0, false},
        {".", true, 0.0, false},
        {",", true, 0.0, false},
        {"-", true, 0.0, false},
        {"inf", true, 0.0, false},
        {"nan", true, 0.0, false},
    };
    for (const auto &c : cases) {
        bool found = !c.found;
        EXPECT_DOUBLE_EQ(parseDecimal(c.text, c.comma, &found), c.value) << '"' << c.text << '"';
        EXPECT_EQ(found, c.found) << '"' << c.text << '"';
    }
    bool found = false;
    EXPECT_TRUE(std::isinf(parseDecimal("1e999", true, &found)));
    EXPECT_EQ(parseDecimal("1e-999", true, &found), 0.0);
    // A run of digits longer than the conversion buffer is cut, not overrun.
    std::string digits(2000, '9');
    EXPECT_GT(parseDecimal(digits.c_str(), true, &found), 1e300);
}

TEST(PluginConvert, DecimalTextWrittenWithThreeDecimalsOrWhole)
{
    struct { double value; const char *text; } cases[] = {
        {0.5, "0.500"}, {140.0, "140.000"}, {-1.5, "-1.500"}, {0.0005, "0.001"}, {99.9999, "100.000"},
        {1e300, "1.0000000000000001e+300"}, // three decimals would not fit in 31 characters
    };
    for (const auto &c : cases) {
        char buf[32];
        formatDecimal3(c.value, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
    // The exponent form reads back as the very same double.
    char buf[32];
    formatDecimal3(-1e300, buf, sizeof buf);
    bool found = false;
    EXPECT_EQ(parseDecimal(buf, true, &found), -1e300);
}

TEST(PluginConvert, FullStopEvenUnderACommaLocale)
{
    const char *names[] = {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE", "es_ES"};
    const char *set = nullptr;
    for (const char *name : names)
        if ((set = setlocale(LC_NUMERIC, name)))
            break;
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma installed (the Wine test covers it)";
    char buf[32];
    formatDecimal3(0.5, buf, sizeof buf);
    bool found = false;
    double point = parseDecimal("0.500", true, &found);
    double comma = parseDecimal("0,500", true, &found);
    setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(buf, "0.500");
    EXPECT_DOUBLE_EQ(point, 0.5);
    EXPECT_DOUBLE_EQ(comma, 0.5);
}

TEST(PluginFrame, StepPeriodReferenceValues)
{
    // The rate r = ((p-1)*98333)/99 + 1667 reaches zero near p = -0.678.
    double tinyRate = 1.0 + (0.0001 - 1667.0) * 99.0 / 98333.0;
    struct { double percent; int period; } cases[] = {
        {1, 5998}, {10, 942}, {50, 198}, {70, 142}, {90, 111}, {99, 101}, {100, 100},
        {150, 100}, {1e9, 100}, {0, 14842},
        {tinyRate, 100},  // quotient past the int32 range
        {-5, 100},        // rate below zero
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
    struct { int FrameInput::*flag; int line; } cases[] = {
        {&FrameInput::invReady, 2}, {&FrameInput::invProbe, 5},
        {&FrameInput::invDir, 9}, {&FrameInput::invProbeEn, 10},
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
