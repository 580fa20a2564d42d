// The cut log's rows, byte for byte, and where its file goes.
#include "arc_log_format.h"
#include "comma_locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

const char noon[] = "2026-12-07T09:05:03.025";

std::string reading(double volts, const Settings &sent, unsigned long ms = 1234)
{
    char fields[arcSentSize];
    int n = formatArcSent(sent, fields, sizeof fields);
    EXPECT_EQ(static_cast<size_t>(n), std::string(fields).size());
    char buf[arcRowSize];
    n = formatArcReading(ms, noon, volts, fields, buf, sizeof buf);
    EXPECT_EQ(static_cast<size_t>(n), std::string(buf).size());
    return buf;
}

// Settings as a frame sent them, the flags each of its own value, so that a
// column out of place shows.
Settings sample()
{
    Settings s;
    s.cfgVSetpoint = 140;
    s.cfgVelTHC = 90;
    s.cfgVelProbe = 70;
    s.cfgVelMinTHC = 10;
    s.enableProbe = 2;
    s.enableArranca = 3;
    s.enableTransfer = 4;
    s.enableReturn = 5;
    s.enableTHC = 6;
    return s;
}

TEST(ArcLogRows, IsoTime)
{
    char buf[arcTimeSize];
    formatIsoTime({2026, 12, 7, 9, 5, 3, 25}, buf, sizeof buf);
    EXPECT_STREQ(buf, noon);
    formatIsoTime({999, 1, 31, 23, 59, 59, 999}, buf, sizeof buf);
    EXPECT_STREQ(buf, "0999-01-31T23:59:59.999");
}

TEST(ArcLogRows, ReadingHoldsTheFrameAsSent)
{
    Settings sent = sample();
    EXPECT_EQ(reading(139.8, sent),
              "1234,2026-12-07T09:05:03.025,139.800,140,90.000,70.000,10.000,2,3,4,5,6\n");
    // As the frame carried them: the setpoint as the whole number sent, the
    // speeds below 0 % or not a number as 0 %, above 100 % as 100 %.
    sent.cfgVSetpoint = 99.95;
    sent.cfgVelTHC = -5;
    sent.cfgVelProbe = std::numeric_limits<double>::quiet_NaN();
    sent.cfgVelMinTHC = 150;
    sent.enableTHC = 0;
    EXPECT_EQ(reading(0, sent, 0),
              "0,2026-12-07T09:05:03.025,0.000,99,0.000,0.000,100.000,2,3,4,5,0\n");
    // A figure too large for three decimals keeps its value.
    std::string huge = reading(1e300, defaultSettings(), 4294967295ul);
    ASSERT_EQ(huge.rfind("4294967295,2026-12-07T09:05:03.025,", 0), 0u) << huge;
    EXPECT_EQ(strtod(huge.c_str() + 35, nullptr), 1e300) << huge;
}

TEST(ArcLogRows, VoltsWithThreeDecimals)
{
    const struct {
        double volts;
        const char *text;
    } cases[] = {
        {139.8, "139.800"},
        {0.0004, "0.000"},
        {0.0005, "0.001"},
        {-3.25, "-3.250"},
        {1e14, "100000000000000.000"},
        {1e15, "1000000000000000.000"}, // past the integer range: the runtime's digits
    };
    for (const auto &c : cases) {
        std::string row = reading(c.volts, defaultSettings());
        size_t from = row.find(',', row.find(',') + 1) + 1;
        EXPECT_EQ(row.substr(from, row.find(',', from) - from), c.text) << c.volts;
    }
}

TEST(ArcLogRows, FullStopsUnderACommaLocale)
{
    if (!useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::string row = reading(12.5, sample());
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(row, "1234,2026-12-07T09:05:03.025,12.500,140,90.000,70.000,10.000,2,3,4,5,6\n");
}

TEST(ArcLogRows, EventsAndTheHeader)
{
    char buf[arcRowSize];
    formatArcEvent(0, noon, arcEventConnect, "COM7", buf, sizeof buf);
    EXPECT_STREQ(buf, "0,2026-12-07T09:05:03.025,#connect COM7\n");
    formatArcEvent(61000, noon, arcEventHangup, "", buf, sizeof buf);
    EXPECT_STREQ(buf, "61000,2026-12-07T09:05:03.025,#hangup\n");
    // The header names the reading's twelve fields.
    std::string header = arcLogHeader;
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 11);
    EXPECT_EQ(header.back(), '\n');
    // A row that does not fit is not written at all, never cut.
    char small[30] = "x";
    EXPECT_EQ(formatArcEvent(0, noon, arcEventDisconnect, "", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(formatArcReading(0, noon, 1, ",1,1", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(formatArcSent(defaultSettings(), small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(ArcLogRows, PathRelativeToTheHostsFolder)
{
    const struct {
        const char *folder, *name, *path;
    } cases[] = {
        {"C:\\Mach3", "cuts.csv", "C:\\Mach3\\cuts.csv"},
        {"C:\\Mach3\\", "logs\\cuts.csv", "C:\\Mach3\\logs\\cuts.csv"},
        {"C:\\Mach3", "D:\\logs\\cuts.csv", "D:\\logs\\cuts.csv"},
        {"C:\\Mach3", "d:/logs/cuts.csv", "d:/logs/cuts.csv"},
        {"C:\\Mach3", "\\\\server\\share\\cuts.csv", "\\\\server\\share\\cuts.csv"},
        {"C:\\Mach3", "\\cuts.csv", "\\cuts.csv"},
        {"", "cuts.csv", "cuts.csv"},
    };
    for (const auto &c : cases) {
        char out[260];
        EXPECT_EQ(resolveArcLogPath(c.folder, c.name, out, sizeof out), 1) << c.name;
        EXPECT_STREQ(out, c.path);
    }
    char tiny[12];
    EXPECT_EQ(resolveArcLogPath("C:\\Mach3", "cuts.csv", tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
}

} // namespace
