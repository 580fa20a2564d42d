// A value sent that the THC cannot mean, on the shipped DLL: the status line
// says which, the frame still carries what the host holds, and the cut log
// notes it once per value; a sane value ends the warning.
#include "arc_log_format.h"
#include "fixture.h"

#include <algorithm>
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
    EXPECT_EQ(events,
              (std::vector<std::string>{connect, warned + "IHS 5500 mm", warned + "IHS 6000 mm",
                                        std::string("#") + arcEventDisconnect}));
}

} // namespace
