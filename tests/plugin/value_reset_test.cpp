// Which host DROs the reset button sets, and to what.
#include "value_reset.h"

#include "interface_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string resetsOf(const Settings &s)
{
    ValueResets resets = valuesToReset(s);
    std::string list;
    for (int i = 0; i < resets.count; ++i)
        list += std::to_string(resets.items[i].dro) + "=" +
                std::to_string(resets.items[i].value).substr(0, 4) + " ";
    return list;
}

TEST(PluginValueReset, OnlyTheDrosOutOfRangeWithTheirDefaults)
{
    EXPECT_EQ(resetsOf(defaultSettings()), "") << "the defaults are all within range";

    // The older plug-in's numbers in its units, as a kept profile holds them.
    Settings older = defaultSettings();
    older.cfgVSetpoint = 191.89189; // within range: stays as the operator set it
    older.cfgStartDelay = 500;
    older.cfgIHS = 5500;
    older.cfgVelTHC = 1000;
    older.cfgVelProbe = 150;
    older.cfgVelMinTHC = 912;
    EXPECT_EQ(resetsOf(older), "1001=0.50 1002=7.00 1003=90.0 1004=70.0 1007=10.0 ");
    char text[statusLineSize];
    formatResets(valuesToReset(older), text, sizeof text);
    EXPECT_STREQ(text,
                 "Start delay 0.5 s, IHS 7 mm, Vel THC 90 %, Vel probe 70 %, Vel min THC 10 %");

    // Not a number is out of every range; a value from the settings file
    // alone has no DRO to set.
    Settings odd = defaultSettings();
    odd.cfgVSetpoint = std::nan("");
    odd.cfgStepsPerMM = -500;
    EXPECT_EQ(resetsOf(odd), "1006=140. ");
    formatResets(valuesToReset(odd), text, sizeof text);
    EXPECT_STREQ(text, "Voltaje 140 V");
    // A short buffer cuts and still ends the text.
    formatResets(valuesToReset(older), text, 12);
    EXPECT_STREQ(text, "Start delay");
}

} // namespace
