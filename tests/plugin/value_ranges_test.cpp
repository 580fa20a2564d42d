#include "value_ranges.h"

#include "convert.h"
#include "interface_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string firstWarning(const Settings &s)
{
    int at = firstOutOfRange(s);
    if (at < 0)
        return "";
    char buf[64];
    formatOutOfRange(valueRanges[at], s, buf, sizeof buf);
    return buf;
}

TEST(PluginValueRanges, WhatTheWarningSays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        const char *what;
        double Settings::*value;
        double v;
        const char *warning;
    } cases[] = {
        {"the defaults", &Settings::cfgIHS, 7.0, ""},
        {"steps typed as mm", &Settings::cfgIHS, 5500.0, "IHS 5500 mm"},
        {"IHS at its top", &Settings::cfgIHS, 50.0, ""},
        {"IHS past it", &Settings::cfgIHS, 50.25, "IHS 50.25 mm"},
        {"a negative IHS", &Settings::cfgIHS, -1.0, "IHS -1 mm"},
        {"ms typed as seconds", &Settings::cfgStartDelay, 500.0, "Start delay 500 s"},
        {"ten seconds", &Settings::cfgStartDelay, 10.0, ""},
        {"a speed past 100 %", &Settings::cfgVelTHC, 1000.0, "Vel THC 1000 %"},
        {"a speed below 0 %", &Settings::cfgVelProbe, -5.0, "Vel probe -5 %"},
        {"the minimum speed", &Settings::cfgVelMinTHC, 912.0, "Vel min THC 912 %"},
        {"a speed that is no number", &Settings::cfgVelTHC, nan, "Vel THC ? %"},
        {"setpoint low", &Settings::cfgVSetpoint, 49.9, "Voltaje 49.9 V"},
        {"setpoint high", &Settings::cfgVSetpoint, 250.5, "Voltaje 250.5 V"},
        {"setpoint at its ends", &Settings::cfgVSetpoint, 250.0, ""},
    };
    for (const auto &c : cases) {
        Settings s = defaultSettings();
        s.*c.value = c.v;
        EXPECT_EQ(firstWarning(s), c.warning) << c.what;
    }
    // With several out, the first in the table's order speaks.
    Settings s = defaultSettings();
    s.cfgIHS = 5500.0;
    s.cfgStartDelay = 500.0;
    EXPECT_EQ(firstWarning(s), "Start delay 500 s");
}

// The values a fresh install's profile holds reach the THC in the first
// frame: each must be one the THC can mean, and every one but the setpoint
// (a working voltage) is the plug-in's own default, in its own units.
TEST(PluginValueRanges, TheProfilesSavedValuesAreTheDefaults)
{
    struct Default {
        const char *var;
        double def;
    };
    const Default defaults[] = {
#define THC_DEFAULT(type, var, key, def, saved) {#var, static_cast<double>(def)},
        THC_SETTINGS(THC_DEFAULT)
#undef THC_DEFAULT
    };
    for (const UserIoRow &row : userIoRows) {
        if (row.direction != hostToThc || row.kind != userDro)
            continue;
        SCOPED_TRACE(row.name);
        bool found = false;
        double saved = parseDecimal(row.saved, false, &found);
        ASSERT_TRUE(found) << row.saved;
        const Default *def = nullptr;
        for (const Default &d : defaults)
            if (strcmp(d.var, row.setting) == 0)
                def = &d;
        ASSERT_NE(def, nullptr);
        if (row.number != droVSetpoint) {
            EXPECT_EQ(saved, def->def) << "saved " << row.saved;
        }
        const ValueRange *range = nullptr;
        for (int i = 0; i < valueRangeCount; ++i)
            if (strcmp(valueRanges[i].var, row.setting) == 0)
                range = &valueRanges[i];
        ASSERT_NE(range, nullptr) << "every value the frame carries from a DRO has a range";
        EXPECT_TRUE(withinRange(*range, saved)) << "saved " << row.saved;
        EXPECT_TRUE(withinRange(*range, def->def)) << "the default";
    }
}

} // namespace
