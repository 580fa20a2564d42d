// A value sent that the THC cannot mean, on the shipped DLL: the status line
// says which, the frame still carries what the host holds, and the cut log
// notes it once per value; a sane value ends the warning.
#include "../frame_text.h"
#include "arc_log_format.h"
#include "fixture.h"
#include "frame_format.h"
#include "value_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

class PluginValueWarning : public PluginHost {};

// The event rows of a cut log, without their times: "#warning IHS 5500 mm".
std::vector<std::string> eventsOf(const std::vector<std::string> &rows)
{
    std::vector<std::string> events;
    for (const std::string &row : rows) {
        size_t hash = row.find(",#");
        if (hash != std::string::npos)
            events.push_back(row.substr(hash + 1));
    }
    return events;
}

// Field `index` of the last frame in what was sent.
std::string lastFrameField(const std::string &sent, int index)
{
    size_t end = sent.rfind('\n');
    size_t from = end == std::string::npos ? 0 : sent.rfind('\n', end - 1);
    from = from == std::string::npos ? 0 : from + 1;
    for (int i = 0; i < index; ++i)
        from = sent.find(',', from) + 1;
    return sent.substr(from, sent.find(',', from) - from);
}

TEST_F(PluginValueWarning, AnIhsOf5500IsSaidUntilItIsSane)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("warned.csv");
    Settings steps = defaultSettings();
    steps.cfgIHS = 5500; // steps typed into the millimetres' DRO
    thcHostShowSettings(steps);
    nameProfile("warning", "[THC-Config]\r\n" + std::string(arcLogKey) + "=" + log + "\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    plugin.Update();
    // Sent as the host holds it: 5500 mm at 500 steps/mm.
    EXPECT_EQ(sent(),
              cfgSequence + std::string("140,500,2750000,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n"));
    windowTicks();
    EXPECT_EQ(status(), "Aviso: IHS 5500 mm");
    for (int i = 0; i < 5; ++i)
        plugin.Update();
    steps.cfgIHS = 6000; // still wrong, another value: noted again
    thcHostShowSettings(steps);
    for (int i = 0; i < 5; ++i)
        plugin.Update();
    windowTicks();
    EXPECT_EQ(status(), "Aviso: IHS 6000 mm");

    thcHostShowSettings(defaultSettings());
    plugin.Update();
    sent();
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port) << "a sane value ends the warning";
    click(idDisconnect);
    plugin.Update();
    std::vector<std::string> events = eventsOf(fileLines(log));
    const std::string connect = std::string("#") + arcEventConnect + " " + port;
    const std::string warned = std::string("#") + arcEventWarning + " ";
    // The log notes every value out, the IHS's steps in the frame too.
    EXPECT_EQ(events, (std::vector<std::string>{
                          connect, warned + "IHS 5500 mm", warned + "IHS 2750000 pasos",
                          warned + "IHS 6000 mm", warned + "IHS 3000000 pasos",
                          std::string("#") + arcEventDisconnect}));
}

// The host holds a speed of 1000 %: the frame carries 100 % (period 100) and
// the TX view shows what the frame carries; the status line names what the
// host holds.
TEST_F(PluginValueWarning, TheTxViewShowsTheSpeedSentNotTheOneHeld)
{
    std::string port = env("THC_PORT_PLUGIN");
    Settings shown = defaultSettings();
    shown.cfgVelTHC = 1000;
    thcHostShowSettings(shown);
    nameProfile("txspeed");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + withFields(defaultFrame, 3, "100"));
    windowTicks();
    EXPECT_EQ(txView(), withFields(defaultTxView, 3, "100%"));
    EXPECT_EQ(status(), "Aviso: Vel THC 1000 %");
}

// Every row of the ranges table, on the shipped DLL: a value at either end of
// its range gives no warning; the least step past either end gives the
// warning naming that row, on the status line (which names the first row
// out) and in the cut log (which notes every row out). One connection, an
// Update per value; the host's DROs carry the values, the settings file the
// steps per millimetre, read again as at start.
TEST_F(PluginValueWarning, EveryRangeHoldsAtItsEndsAndWarnsJustPastThem)
{
    // Each row's setting, or none for a field of the frame made from several.
    auto memberOf = [](const char *var) -> double Settings::* {
        for (size_t i = 0; i < settingCount; ++i)
            if (std::string(settingRows[i].var) == var)
                return settingRows[i].number;
        return nullptr;
    };
    struct Member {
        double Settings::*member;
    } members[valueRangeCount];
    for (int i = 0; i < valueRangeCount; ++i)
        members[i].member = memberOf(valueRanges[i].var);
    int ihsRow = -1;
    for (int i = 0; i < valueRangeCount; ++i)
        if (members[i].member == &Settings::cfgIHS)
            ihsRow = i;
    ASSERT_GE(ihsRow, 0);

    const std::string port = env("THC_PORT_PLUGIN"), log = testFile("ranges.csv");
    const std::string ini =
        nameProfile("ranges", "[THC-Config]\r\n" + std::string(arcLogKey) + "=" + log + "\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    double fileSteps = defaultSettings().cfgStepsPerMM;

    const double inf = std::numeric_limits<double>::infinity();
    const std::string warned = std::string("#") + arcEventWarning + " ";
    std::vector<std::string> expectedEvents = {std::string("#") + arcEventConnect + " " + port};
    for (int row = 0; row < valueRangeCount; ++row) {
        const ValueRange &range = valueRanges[row];
        for (int end = 0; end < 2; ++end) {
            const double bound = end ? range.high : range.low, away = end ? inf : -inf;
            for (bool past : {false, true}) {
                // The value, and the rows it puts out of range, in the table's order.
                Settings s = defaultSettings();
                std::vector<int> out;
                if (members[row].member) {
                    s.*members[row].member = past ? std::nextafter(bound, away) : bound;
                    if (past)
                        out = {row};
                } else if (std::string(range.var) == "ihsStepsSent") {
                    // Whole steps: past is one step on, made from a height half
                    // a step further, which takes the IHS past its own end.
                    int steps = static_cast<int>(past ? bound + (end ? 1 : -1) : bound);
                    s.cfgStepsPerMM = stepsPerMmHigh;
                    s.cfgIHS = (past ? steps + (end ? 0.5 : -0.5) : steps) / stepsPerMmHigh;
                    ASSERT_EQ(ihsStepsSent(s), steps);
                    if (past)
                        out = {ihsRow, row};
                } else {
                    FAIL() << "no way to give " << range.var << " a value";
                }
                SCOPED_TRACE(std::string(range.var) + (past ? " past " : " at ") +
                             (end ? "its top" : "its bottom"));

                thcHostShowSettings(s);
                if (s.cfgStepsPerMM != fileSteps) {
                    char text[iniNumberSize];
                    snprintf(text, sizeof text, "%.17g", s.cfgStepsPerMM);
                    ASSERT_TRUE(WritePrivateProfileStringA("THC-Config", cfgStepsPerMMKey, text,
                                                           ini.c_str()));
                    plugin.SetProName(testFile("ranges.xml").c_str());
                    fileSteps = s.cfgStepsPerMM;
                }
                plugin.Update();
                EXPECT_EQ(lastFrameField(sent(), 2), std::to_string(ihsStepsSent(s)))
                    << "the frame carries the IHS in steps as the host's values make it";
                windowTicks();
                if (out.empty()) {
                    EXPECT_EQ(status(), "OK - " + port);
                    continue;
                }
                char what[statusTextSize];
                formatOutOfRange(valueRanges[out[0]], s, what, sizeof what);
                EXPECT_EQ(status(), std::string("Aviso: ") + what);
                for (int o : out) {
                    formatOutOfRange(valueRanges[o], s, what, sizeof what);
                    expectedEvents.push_back(warned + what);
                }
            }
        }
    }
    click(idDisconnect);
    plugin.Update();
    expectedEvents.push_back(std::string("#") + arcEventDisconnect);
    EXPECT_EQ(eventsOf(fileLines(log)), expectedEvents);
}

} // namespace
