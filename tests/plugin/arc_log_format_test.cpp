// The cut log's rows, byte for byte, and where its file goes.
#include "arc_log_format.h"
#include "comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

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

// The columns' names from the one list, in row order.
#define THC_ARC_COLUMN_NAME(name, kind, number, flag) #name,
const std::vector<std::string> columnNames = {THC_ARC_COLUMNS(THC_ARC_COLUMN_NAME)};
#undef THC_ARC_COLUMN_NAME

// A row's fields, without its line feed.
std::vector<std::string> fieldsOf(std::string row)
{
    if (!row.empty() && row.back() == '\n')
        row.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(row.substr(start, comma - start));
    fields.push_back(row.substr(start));
    return fields;
}

// The field of a reading in the column of that name.
std::string field(const std::string &row, const std::string &name)
{
    size_t at = 0;
    while (at < columnNames.size() && columnNames[at] != name)
        ++at;
    std::vector<std::string> fields = fieldsOf(row);
    return at < fields.size() ? fields[at] : "<no " + name + " in " + row + ">";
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
    // Pinned on purpose: the row as the README documents the file for those
    // who read it; a column added to THC_ARC_COLUMNS changes this row and the
    // README's alike.
    EXPECT_EQ(reading(139.8, sent),
              "1234,2026-12-07T09:05:03.025,139.800,140,90.000,70.000,10.000,2,3,4,5,6\n");
    // As the frame carried them: the setpoint as the whole number sent, the
    // speeds below 0 % or not a number as 0 %, above 100 % as 100 %.
    sent.cfgVSetpoint = 99.95;
    sent.cfgVelTHC = -5;
    sent.cfgVelProbe = std::numeric_limits<double>::quiet_NaN();
    sent.cfgVelMinTHC = 150;
    sent.enableTHC = 0;
    std::string row = reading(0, sent, 0);
    const std::pair<const char *, const char *> asSent[] = {
        {"ms", "0"},           {"volts", "0.000"},       {"setpoint", "99"}, {"velTHC", "0.000"},
        {"velProbe", "0.000"}, {"velMinTHC", "100.000"}, {"enableTHC", "0"},
    };
    for (const auto &c : asSent)
        EXPECT_EQ(field(row, c.first), c.second) << c.first;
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
        EXPECT_EQ(field(reading(c.volts, defaultSettings()), "volts"), c.text) << c.volts;
    }
}

TEST(ArcLogRows, FullStopsUnderACommaLocale)
{
    if (!useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::string row = reading(12.5, sample());
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(row, reading(12.5, sample()));
    EXPECT_EQ(field(row, "volts"), "12.500");
}

TEST(ArcLogRows, EventsAndTheHeader)
{
    char buf[arcRowSize];
    formatArcEvent(0, noon, arcEventConnect, "COM7", buf, sizeof buf);
    EXPECT_STREQ(buf, "0,2026-12-07T09:05:03.025,#connect COM7\n");
    formatArcEvent(61000, noon, arcEventHangup, "", buf, sizeof buf);
    EXPECT_STREQ(buf, "61000,2026-12-07T09:05:03.025,#hangup\n");
    // The header names the list's columns in order, one for each field of a
    // reading.
    std::string header = arcLogHeader;
    EXPECT_EQ(header.back(), '\n');
    EXPECT_EQ(fieldsOf(header), columnNames);
    EXPECT_EQ(fieldsOf(reading(1, sample())).size(), columnNames.size());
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
