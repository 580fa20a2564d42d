#include "value_ranges.h"

#include "convert.h"
#include "interface_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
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
        {"steps per mm below zero", &Settings::cfgStepsPerMM, -500.0, "Pasos/mm -500"},
        {"no steps per mm", &Settings::cfgStepsPerMM, 0.0, "Pasos/mm 0"},
        {"steps per mm past any axis", &Settings::cfgStepsPerMM, 5e6, "Pasos/mm 5000000"},
        {"steps per mm huge", &Settings::cfgStepsPerMM, 1e308, "Pasos/mm 1e+308"},
        {"steps per mm of a fine Z", &Settings::cfgStepsPerMM, 3200.0, ""},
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

// The IHS in steps, the field the frame carries, says what it carries: the
// product cut to a whole number of steps, saturated as the frame saturates.
TEST(PluginValueRanges, TheIhsInStepsIsTheFieldSent)
{
    const ValueRange *steps = nullptr;
    for (const ValueRange &range : valueRanges)
        if (strcmp(range.var, "ihsStepsSent") == 0)
            steps = &range;
    ASSERT_NE(steps, nullptr);
    struct {
        double ihs, stepsPerMm;
        const char *warning; // "" when within
    } cases[] = {
        {7.0, 500.0, ""},
        {50.0, 10000.0, ""},
        {0.0, 10000.0, ""},
        {5500.0, 500.0, "IHS 2750000 pasos"},
        {7.0, -500.0, "IHS -3500 pasos"},
        {1e308, 1e308, "IHS 2147483647 pasos"},
        {-0.001, 500.0, ""}, // half a step below 0 goes out as 0
        {-0.003, 500.0, "IHS -1 pasos"},
        {50.0, 10000.03, "IHS 500001 pasos"},
    };
    for (const auto &c : cases) {
        Settings s = defaultSettings();
        s.cfgIHS = c.ihs;
        s.cfgStepsPerMM = c.stepsPerMm;
        char text[64];
        formatOutOfRange(*steps, s, text, sizeof text);
        std::string warning = withinRange(*steps, steps->value(s)) ? "" : text;
        EXPECT_EQ(warning, c.warning) << c.ihs << " mm at " << c.stepsPerMm;
    }
}

// Every bound, pinned with why it is there, so that a bound moved or made
// exclusive fails here; the status line and the cut log on the shipped DLL
// are held to the table itself (the Wine test of the warnings).
TEST(PluginValueRanges, EveryBoundPinnedWithItsReason)
{
    const struct {
        const char *var;
        double low, high;
        const char *why;
    } pinned[] = {
        {"cfgVSetpoint", 50.0, 250.0, "the screens' voltage bars"},
        {"cfgStartDelay", 0.0, 10.0, "no pierce takes 10 s; 500 (ms as s) must warn"},
        {"cfgIHS", 0.0, 50.0, "no torch probes from 50 mm; 5500 (steps as mm) must warn"},
        {"cfgVelTHC", 0.0, 100.0, "0 % and 100 % are the ends of the step period table"},
        {"cfgVelProbe", 0.0, 100.0, "the same table"},
        {"cfgVelMinTHC", 0.0, 100.0, "the same table"},
        {"cfgStepsPerMM", 1.0, 10000.0,
         "the profile's Z has 1000; fine microstepping stays within a few thousand; below 1 no "
         "IHS can be placed"},
        {"ihsStepsSent", 0.0, 500000.0, "the IHS's range times the steps per mm's"},
    };
    ASSERT_EQ(static_cast<size_t>(valueRangeCount), std::size(pinned))
        << "a row added to the table is pinned here too";
    for (int i = 0; i < valueRangeCount; ++i) {
        const ValueRange &range = valueRanges[i];
        const auto &p = pinned[i];
        SCOPED_TRACE(std::string(range.var) + ": " + p.why);
        EXPECT_STREQ(range.var, p.var) << "the table's order is the status line's";
        EXPECT_EQ(range.low, p.low);
        EXPECT_EQ(range.high, p.high);
        // Both ends belong to the range; the least step past either does not.
        const double inf = std::numeric_limits<double>::infinity();
        EXPECT_TRUE(withinRange(range, p.low));
        EXPECT_TRUE(withinRange(range, p.high));
        EXPECT_FALSE(withinRange(range, std::nextafter(p.low, -inf)));
        EXPECT_FALSE(withinRange(range, std::nextafter(p.high, inf)));
    }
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
#define THC_DEFAULT(type, var, key, def, saved, name, unit, low, high) \
    {#var, static_cast<double>(def)},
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
