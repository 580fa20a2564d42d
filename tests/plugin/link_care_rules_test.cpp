#include "link_care_rules.h"

#include "bounds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PluginLinkCareRules, AutoConnectIsOnOnlyForOne)
{
    EXPECT_EQ(parseAutoConnect("1"), 1);
    for (const char *off : {"", "0", "yes", "true", "11", "1 ", "2", "-1"})
        EXPECT_EQ(parseAutoConnect(off), 0) << '"' << off << '"';
    EXPECT_EQ(parseAutoConnect(std::string(300, '1').c_str()), 0);
}

TEST(PluginLinkCareRules, PortNamesOnlyComOneToTheHighestProbed)
{
    struct {
        const char *text;
        const char *port; // "" when refused
    } cases[] = {
        {"COM3", "COM3"},   {"com7", "COM7"},
        {"CoM12", "COM12"}, {"COM256", "COM256"},
        {"COM257", ""},     {"COM0", ""},
        {"COM03", ""},      {"COM", ""},
        {"LPT1", ""},       {"COM1 ", ""},
        {" COM1", ""},      {"COM1:", ""},
        {"COM-1", ""},      {"COM9999999999999999999", ""},
        {"", ""},           {"\\\\.\\COM1", ""},
        {"C:\\x", ""},      {"NUL", ""},
    };
    for (const auto &c : cases) {
        char port[portNameSize] = "junk";
        EXPECT_EQ(parseComPort(c.text, port, sizeof port), c.port[0] ? 1 : 0) << c.text;
        EXPECT_STREQ(port, c.port) << c.text;
    }
    std::string longValue = "COM" + std::string(297, '1');
    char port[portNameSize];
    EXPECT_EQ(parseComPort(longValue.c_str(), port, sizeof port), 0);
    EXPECT_STREQ(port, "");
    char tiny[4];
    EXPECT_EQ(parseComPort("COM12", tiny, sizeof tiny), 0) << "a name that does not fit";
    EXPECT_STREQ(tiny, "");
}

TEST(PluginLinkCareRules, SilenceInSecondsOrOff)
{
    struct {
        const char *text;
        unsigned long ms;
    } cases[] = {
        {"2", 2000},   {"0.5", 500}, {"3600", 3600000}, {"0.0001", 1}, {"", 0},    {"0", 0},
        {"-1", 0},     {"1e9", 0},   {"3601", 0},       {"1e3", 0},    {"abc", 0}, {"2s", 0},
        {"1.2.3", 0},  {".", 0},     {"2,5", 2500},     {"+2", 0},     {"inf", 0}, {"nan", 0},
        {"1,5", 1500}, {"1,2.3", 0}, {"1,2,3", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseSilenceMs(c.text), c.ms) << '"' << c.text << '"';
    EXPECT_EQ(parseSilenceMs(std::string(300, '9').c_str()), 0ul);
}

// A value that is there but cannot be used is said at start; an absent one,
// or one read as off on purpose, is not.
TEST(PluginLinkCareRules, ValuesThatCannotBeUsedAreTold)
{
    struct {
        const char *text;
        bool silenceOk, portOk;
    } cases[] = {
        {"", true, true},
        {"0", true, false},
        {"1,5", true, false},
        {"COM21", false, true},
        {"com3", false, true},
        {"COM21:", false, false},
        {"\\\\.\\COM21", false, false},
        {"COM021", false, false},
        {"-1", false, false},
        {"3601", false, false},
        {"abc", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(silenceSettingValid(c.text), c.silenceOk) << '"' << c.text << '"';
        EXPECT_EQ(portSettingValid(c.text), c.portOk) << '"' << c.text << '"';
    }
}

// 3600 s, "at most 3600" as the README gives it, is the longest SinDatos and
// is itself taken, by the reader and by the check said at start alike; the least
// figure past it is refused by both.
TEST(PluginLinkCareRules, AnHourIsTheLongestSilenceTaken)
{
    struct {
        const char *text;
        unsigned long ms;
        bool valid;
    } cases[] = {
        {"3600", 3600000, true},     {"3600.000", 3600000, true}, {"3600,0", 3600000, true},
        {"3599.999", 3599999, true}, {"3600.001", 0, false},      {"3600.0000001", 0, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parseSilenceMs(c.text), c.ms) << '"' << c.text << '"';
        EXPECT_EQ(silenceSettingValid(c.text), c.valid) << '"' << c.text << '"';
    }
}

// The interval the README gives, "about once a second": pinned on purpose.
TEST(PluginLinkCareRules, AttemptsAboutOnceASecond) { EXPECT_EQ(reconnectEveryMs, 1000); }

TEST(PluginLinkCareRules, AttemptsAnIntervalApartAcrossTheTickWrap)
{
    const std::uint32_t every = reconnectEveryMs, t = 5000;
    EXPECT_EQ(reconnectWaitMs(t, t), every);
    EXPECT_EQ(reconnectWaitMs(t + every - 1, t), 1u);
    EXPECT_EQ(reconnectWaitMs(t + every, t), 0u);
    EXPECT_EQ(reconnectWaitMs(t + 50 * every, t), 0u);
    // GetTickCount wraps after 49 days: the difference still counts.
    const std::uint32_t late = 0xFFFFFF00u;
    EXPECT_EQ(reconnectWaitMs(100, late), every - 0x164u);
    EXPECT_EQ(reconnectWaitMs(late + every, late), 0u);

    EXPECT_FALSE(silenceDue(5000, 1000, 0)) << "off";
    EXPECT_FALSE(silenceDue(2999, 1000, 2000));
    EXPECT_TRUE(silenceDue(3000, 1000, 2000));
    EXPECT_TRUE(silenceDue(0x700, 0xFFFFFF00ul, 2000));
}

} // namespace
