// The picture: the shared time axis, the voltage axis with outliers kept
// off it, the thinning of long logs, text made safe for XML, and the
// command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "args.h"
#include "cutlog.h"
#include "interface_map.h"
#include "plot.h"

using namespace thcplot;

namespace {

// A missing reading, as parseCutLog yields for an empty or non-numeric volts field.
const double gap = std::numeric_limits<double>::quiet_NaN();
const double t0 = 1.8e12; // some wall-clock ms

// Builds a log whose samples start at start and sit stepMs apart, each with setpoint 140. Every
// test log therefore has 140 somewhere on its voltage axis.
CutLog logOf(std::vector<double> volts, double start = t0, double stepMs = 100)
{
    CutLog l;
    l.name = "log.csv";
    for (size_t i = 0; i < volts.size(); i++)
        l.samples.push_back({start + stepMs * static_cast<double>(i), volts[i], 140});
    return l;
}

// Counts every match, even overlapping ones, because the search resumes one past each match start:
// "aa" occurs twice in "aaa".
size_t count(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
        n++;
    return n;
}

} // namespace

TEST(ThcplotAxes, LogsShareOneTimeAxisFromTheirClocks)
{
    // The plug-in's log starts 250 ms after the device's.
    std::vector<CutLog> logs = {logOf({140, 141, 142}, t0), logOf({140, 141, 142}, t0 + 250)};
    PlotOptions o;
    // origin is the earliest sample over all logs, and t0/t1 are seconds from it. The second log's
    // last row, at 250 + 200 ms, gives t1 = 0.45.
    Axes a = computeAxes(logs, o);
    EXPECT_EQ(a.origin, t0);
    EXPECT_DOUBLE_EQ(a.t1, 0.45); // to the last row of either log
    double pxPerS = a.plotW / (a.t1 - a.t0);
    EXPECT_NEAR(xOf(a, logs[1].samples[0].at) - xOf(a, logs[0].samples[0].at), 0.25 * pxPerS, 1e-9);

    // --offset moves a log on the axis.
    shiftLog(&logs[1], -250);
    // With the second log moved back by its 250 ms, both first samples land on the same x.
    a = computeAxes(logs, o);
    EXPECT_EQ(xOf(a, logs[1].samples[0].at), xOf(a, logs[0].samples[0].at));

    // --from/--to choose the part shown.
    o.from = 0.1;
    o.to = 0.2;
    // from and to are seconds past origin, so 100 ms maps to the left edge and 200 ms to the right
    // edge.
    a = computeAxes(logs, o);
    EXPECT_DOUBLE_EQ(xOf(a, t0 + 100), a.left);
    EXPECT_DOUBLE_EQ(xOf(a, t0 + 200), a.left + a.plotW);
}

TEST(ThcplotAxes, VoltsFitTheBulkAndLeaveOutliersAtTheEdge)
{
    struct Case {
        std::vector<double> volts;
        // The bottom must be at most lo but above lo - 60, and the top within [hiMin, hiMax], so
        // the checks allow some rounding room without demanding one exact axis.
        double lo, hiMin, hiMax; // axis bottom, and a range for its top
    } cases[] = {
        {{140, 150, 190, 176}, 0, 190, 250},
        {{140, 141, 1e300, 142, 139}, 0, 142, 200}, // huge value: marked, not fitted
        {{140, 141, -5e6, 142, 139}, 0, 142, 200},  // and a huge negative one
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,  0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 135, 185},
         0,
         185,
         250},                          // a long idle before a short cut: the cut still fits
        {{-20, -10, 5}, -20, 140, 200}, // negative values pull the bottom down; setpoint 140 fits
        {{gap, gap}, 0, 140, 200},      // nothing but gaps: the setpoint decides
    };
    for (const Case &c : cases) {
        // Every log built by logOf has a setpoint of 140, which is why the all-gap case can still
        // expect a top of at least 140.
        Axes a = computeAxes({logOf(c.volts)}, PlotOptions());
        EXPECT_LE(a.v0, c.lo) << c.volts.size();
        EXPECT_GT(a.v0, c.lo - 60) << c.volts.size();
        EXPECT_GE(a.v1, c.hiMin) << c.volts.size();
        EXPECT_LE(a.v1, c.hiMax) << c.volts.size();
    }
    PlotOptions o;
    o.ymin = 100;
    o.ymax = 160;
    // With ymin and ymax given, the bounds are used exactly and no fitting happens, even with a
    // value of 1e300 present.
    Axes a = computeAxes({logOf({140, 1e300})}, o);
    EXPECT_EQ(a.v0, 100);
    EXPECT_EQ(a.v1, 160);
}

TEST(ThcplotAxes, NiceTicks)
{
    // From 0 to 1 asking for about 5 ticks gives steps of 0.2 with both ends included: six ticks.
    std::vector<double> u = niceTicks(0, 1, 5);
    ASSERT_EQ(u.size(), 6u);
    for (size_t i = 0; i < u.size(); i++)
        EXPECT_NEAR(u[i], 0.2 * static_cast<double>(i), 1e-12);
    std::vector<double> z = niceTicks(0.9, 2.2, 10); // steps of 0.2 from 1.0 to 2.2
    ASSERT_EQ(z.size(), 7u);
    EXPECT_NEAR(z.front(), 1.0, 1e-12);
    EXPECT_NEAR(z.back(), 2.2, 1e-12);
    // Ticks start at the first step multiple that is not below the range start, so -20 yields 0,
    // not -50.
    std::vector<double> t = niceTicks(-20, 200, 6);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_EQ(t.back(), 200.0);
    EXPECT_EQ(t[1] - t[0], 50.0);
    // A zero-width range gives no ticks.
    EXPECT_TRUE(niceTicks(5, 5, 4).empty());
}

TEST(ThcplotSvg, DrawsEveryPartAndNeverWritesANonNumber)
{
    // Two gaps, one value far above and one far below any fitted axis: -1e9 and 1e300.
    CutLog device = logOf({gap, 150, 1e300, 140, gap, -1e9, 141});
    device.name = "sent.csv";
    device.device = true;
    device.phases = {{t0, t0 + 300, "pierce", 1}, {t0 + 300, t0 + 600, "cut", 1}};
    CutLog plugin = logOf({0, 139, 141, gap, 140}, t0 + 120);
    plugin.name = "arc.csv";
    plugin.marks = {{t0 + 120, "connect COM7"}, {t0 + 420, "hangup"}};
    std::string svg = renderSvg({device, plugin}, PlotOptions());

    EXPECT_EQ(svg.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // The NaN and off-axis values must not add extra paths; they only break a trace or become
    // markers.
    EXPECT_EQ(count(svg, "<path "), 4u) << "a setpoint and a trace per log";
    EXPECT_EQ(count(svg, "<polygon "), 2u) << "one marker above, one below";
    EXPECT_NE(svg.find("1 value(s) above the axis, 1 below (from -1e+09 to 1e+300 V)"),
              std::string::npos);
    EXPECT_NE(svg.find(">connect COM7</text>"), std::string::npos);
    EXPECT_NE(svg.find(">hangup</text>"), std::string::npos);
    EXPECT_NE(svg.find("<title>cut 1: pierce</title>"), std::string::npos);
    EXPECT_NE(svg.find("sent.csv: what thcsim sent"), std::string::npos);
    // The plug-in log counts 4 voltages, its non-gap values, with the zero included.
    EXPECT_NE(svg.find("arc.csv: what the plug-in received (DRO " + std::to_string(droArcVoltage) +
                       "), 4 voltages"),
              std::string::npos);
    // The inputs hold NaN and 1e300, yet no non-number may reach the output text.
    for (const char *bad : {"nan", "NaN", "inf", "INF"})
        EXPECT_EQ(svg.find(bad), std::string::npos) << bad;
}

TEST(ThcplotSvg, LongLogsAreThinnedButKeepTheirSpikes)
{
    // 200000 samples at 5 ms each cover 1000 s, far more than there are pixel columns. A single
    // sample at 190 stands among flat 140s.
    std::vector<double> volts(200000, 140.0);
    volts[123457] = 190.0;
    PlotOptions o;
    Axes a = computeAxes({logOf(volts, t0, 5)}, o);
    std::string svg = renderSvg({logOf(volts, t0, 5)}, o);
    EXPECT_LT(svg.size(), 200000u) << "at most a few points a pixel column";
    char spike[32];
    // The path writes vertical moves as V with one decimal, so finding the spike's own y shows the
    // column kept its extreme value.
    snprintf(spike, sizeof spike, "V%.1f", yOf(a, 190.0));
    EXPECT_NE(svg.find(spike), std::string::npos) << "the spike must survive the thinning";
}

TEST(ThcplotSvg, TextIsSafeForXml)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"connect COM7", "connect COM7"},
        {"<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;'"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\xa5"},
        {"\x01tab\there\x7f", "?tab?here?"},
        {"\xff\xfe", "??"},
        {"\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "?? ??? ??? ????"},
        {"cut \xc3", "cut ?"},
        {std::string("nul\0x", 5), "nul?x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xmlText(c.in), c.out) << c.in;
}

TEST(ThcplotArgs, CommandLine)
{
    struct Case {
        std::vector<const char *> args;
        const char *error;
    } cases[] = {
        {{"a.csv"}, ""},
        {{"--offset", "-120", "arc.csv", "sent.csv", "-o", "x.svg", "--from", "1", "--to", "2.5"},
         ""},
        {{}, "give at least one LOG"},
        {{"a.csv", "--offset", "5"}, "--offset shifts the LOG after it, and none follows"},
        {{"--offset", "soon", "a.csv"}, "--offset wants milliseconds"},
        {{"a.csv", "--from", "3", "--to", "2"}, "--from must be below --to"},
        {{"a.csv", "--ymin", "200", "--ymax", "100"}, "--ymin must be below --ymax"},
        {{"a.csv", "--width", "10"}, "--width wants a number from 300 to 100000"},
        {{"a.csv", "--height"}, "--height wants a number"},
        {{"a.csv", "-o"}, "-o needs a value"},
        {{"a.csv", "--bogus"}, "unknown option --bogus"},
    };
    for (const Case &c : cases) {
        // The program name is put first, as it would be in a real argv.
        std::vector<const char *> argv = {"thcplot"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Args a;
        std::string err = parseArgs(static_cast<int>(argv.size()), argv.data(), &a);
        // An empty expected message means the arguments must parse without error.
        if (*c.error == 0)
            EXPECT_EQ(err, "") << argv.size();
        else
            EXPECT_NE(err.find(c.error), std::string::npos) << c.error << " / got: " << err;
    }

    Args a;
    const char *argv[] = {"thcplot", "--offset", "-120",    "run/arc.csv", "sent.csv",
                          "--",      "-odd.csv", "--width", "2000"};
    // "--" ends option parsing, so "-odd.csv" is taken as a log path. --offset binds to the one
    // log after it, and the output name is the first log's path with .svg for its extension.
    ASSERT_EQ(parseArgs(7, argv, &a), "");
    ASSERT_EQ(a.logs.size(), 3u);
    EXPECT_EQ(a.logs[0].offsetMs, -120);
    EXPECT_EQ(a.logs[1].offsetMs, 0) << "an offset is for the next log only";
    EXPECT_EQ(a.logs[2].path, "-odd.csv");
    EXPECT_EQ(a.output, "run/arc.svg");
    Args b;
    const char *argv2[] = {"thcplot", "dir.v2/log"};
    // The dot in the directory name is not an extension, so .svg is appended to the last path
    // part.
    ASSERT_EQ(parseArgs(2, argv2, &b), "");
    EXPECT_EQ(b.output, "dir.v2/log.svg");
}
