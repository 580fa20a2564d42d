// A shop that ran the older plug-in keeps its profile, whose DROs hold that
// plug-in's numbers in its units; one press of the link window's reset
// button sets exactly those back to the plug-in's defaults, through the host.
#include "arc_log_format.h"
#include "fixture.h"
#include "status_text.h"

#include <string>
#include <utility>
#include <vector>

namespace {

class PluginValueReset : public PluginHost {
  protected:
    // The host's DROs as the older plug-in left them in the profile; the
    // setpoint, within its range, as that profile saved it.
    void showOlderValues()
    {
        const std::pair<int, double> older[] = {{1001, 500}, {1002, 5500}, {1003, 1000},
                                                {1004, 150}, {1007, 912},  {1006, 191.89189}};
        for (const auto &dro : older)
            thcHostSetDro(dro.first, dro.second);
    }
    // The SetDRO calls the host saw, as "number=value".
    static std::vector<std::string> droSets()
    {
        std::vector<std::string> sets;
        for (const ThcHostCall &c : thcHostLog())
            if (c.kind == ThcHostCall::SetDRO && c.number != droArcVoltage) {
                char one[64];
                snprintf(one, sizeof one, "%d=%g", c.number, c.value);
                sets.push_back(one);
            }
        return sets;
    }
    bool resetShown() const { return IsWindowVisible(control(ctlResetValues)) != FALSE; }
};

TEST_F(PluginValueReset, OnePressSetsTheOlderValuesBackAndNothingElse)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("reset.csv");
    showOlderValues();
    nameProfile("reset", "[THC-Config]\r\nArcLog=" + log + "\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string("191,500000,2750000,100,100,100,1,1,1,1,0,1,0,0,0,"
                                                "0,0,0,0\n"));
    windowTicks();
    EXPECT_EQ(status(), "Aviso: Start delay 500 s");
    ASSERT_TRUE(resetShown()) << "offered while a value can be set back";
    std::string bmp = screenshotPath("link-window-upgrade-before");
    if (!bmp.empty()) {
        EXPECT_TRUE(saveWindowBitmap(linkWindow(), bmp));
    }

    thcHostClearLog();
    click(idResetValues);
    // Exactly the DROs out of range, with the plug-in's defaults, in the
    // ranges' order; the setpoint within range stays as the operator set it.
    EXPECT_EQ(droSets(),
              (std::vector<std::string>{"1001=0.5", "1002=7", "1003=90", "1004=70", "1007=10"}));
    // The next Update sends them; the line says what was set, and the
    // warning is gone with the value.
    plugin.Update();
    EXPECT_EQ(sent(), "191,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    windowTicks();
    EXPECT_EQ(status(), "Restablecido: Start delay 0.5 s, IHS 7 mm, Vel THC 90 %, Vel probe 70 "
                        "%, Vel min THC 10 %");
    EXPECT_TRUE(statusShowsWhole(control(ctlStatus), {"Restablecido: "}));
    EXPECT_FALSE(resetShown()) << "nothing left to set back";
    bmp = screenshotPath("link-window-upgrade-after");
    if (!bmp.empty()) {
        EXPECT_TRUE(saveWindowBitmap(linkWindow(), bmp));
    }
    windowTicks(statusResetTicks);
    EXPECT_EQ(status(), "OK - " + port);

    // A press with nothing out of range changes nothing.
    thcHostClearLog();
    click(idResetValues);
    EXPECT_TRUE(droSets().empty());
    plugin.Update();
    EXPECT_EQ(sent(), "191,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);

    // The cut log notes each value set back, in a row of its own.
    click(idDisconnect);
    plugin.Update();
    std::vector<std::string> resets;
    for (const std::string &row : fileLines(log)) {
        size_t at = row.find(std::string(",#") + arcEventReset + " ");
        if (at != std::string::npos)
            resets.push_back(row.substr(at + 2));
    }
    const std::string r = std::string(arcEventReset) + " ";
    EXPECT_EQ(resets,
              (std::vector<std::string>{r + "Start delay 0.5 s", r + "IHS 7 mm", r + "Vel THC 90 %",
                                        r + "Vel probe 70 %", r + "Vel min THC 10 %"}));
}

// Without a link there is nothing sent to set right: the button stays away,
// and a stray press sets nothing.
TEST_F(PluginValueReset, NotOfferedWithoutALink)
{
    showOlderValues();
    nameProfile("resetidle");
    plugin.Config();
    windowTicks();
    EXPECT_FALSE(resetShown());
    thcHostClearLog();
    click(idResetValues);
    EXPECT_TRUE(droSets().empty());
}

} // namespace
