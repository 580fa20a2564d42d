// The settings table with the settings file and the host swapped for
// in-memory fakes: what load, save and the host read do with each row.
#include "setting_table.h"

#include "interface_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::map<std::string, std::string> stored;                // the fake file's section
std::vector<std::pair<std::string, std::string>> written; // in write order
std::vector<int> hostCalls;                               // DRO/LED numbers asked for

void readFake(const char *key, char *text, size_t size)
{
    auto it = stored.find(key);
    snprintf(text, size, "%s", it == stored.end() ? "" : it->second.c_str());
}

void writeFake(const char *key, const char *text)
{
    written.emplace_back(key, text);
    stored[key] = text;
}

double droFake(int dro)
{
    hostCalls.push_back(dro);
    return dro + 0.25;
}

int ledFake(int led)
{
    hostCalls.push_back(led);
    return led == ledArranca ? 0 : led; // any non-zero counts as on
}

Settings loaded; // what the loops work on

// The value a row's setting holds now.
double valueOf(const char *key)
{
    for (size_t i = 0; i < settingCount; ++i)
        if (std::string(settingRows[i].key) == key)
            return settingValue(loaded, settingRows[i]);
    ADD_FAILURE() << "no setting " << key;
    return -12345;
}

class SettingTable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        stored.clear();
        written.clear();
        hostCalls.clear();
        loadSettingsFrom(loaded, readFake); // an empty file: every default
    }
};

TEST_F(SettingTable, EmptyFileGivesTheDefaults)
{
    // Pinned here on purpose, as the settings file documents them.
    struct {
        const char *key;
        double value;
    } defaults[] = {
        {"VSetpoint", 140.0}, {"StartDelay", 0.5}, {"IHS", 7.0},          {"VelTHC", 90.0},
        {"VelProbe", 70.0},   {"VelMinTHC", 10.0}, {"StepsPerMM", 500.0}, {"ProbeEnable", 1},
        {"ArrancaPlasma", 1}, {"Transfer", 1},     {"ReturnUp", 1},       {"THCEnable", 1},
        {"InvProbe", 0},      {"InvReady", 0},     {"InvProbeEnable", 0}, {"InvDir", 0},
        {"AutoConectar", 0},  {"Puerto", 0},       {"SinDatos", 0},       {"ArcLog", 0},
    };
    ASSERT_EQ(settingCount, sizeof defaults / sizeof defaults[0]);
    for (const auto &d : defaults)
        EXPECT_EQ(valueOf(d.key), d.value) << d.key;
    // The plug-in starts from the same values before any file is read: a
    // fresh Settings holds them.
    Settings start;
    for (size_t i = 0; i < settingCount; ++i)
        EXPECT_EQ(settingValue(start, settingRows[i]), settingValue(loaded, settingRows[i]))
            << settingRows[i].key;
    EXPECT_STREQ(loaded.port.text, "");
    EXPECT_STREQ(loaded.arcLog.text, "");
}

// Each kind reads its values one way for every key of it; a value that is
// there but does not read as its kind is the one problem reported.
TEST_F(SettingTable, EveryKindReadsOneWayAndTellsWhatItCannotRead)
{
    const std::string longPath = "C:\\" + std::string(200, 'd') + "\\cuts.csv";
    // The longest name a setting holds, and one past it, which would be cut
    // to another file's name.
    const std::string fullPath = "C:\\" + std::string(settingTextSize - 1 - 9, 'd') + "\\a.csv";
    const std::string pastPath = fullPath + "v";
    struct {
        const char *key;
        std::string text;
        double value;       // as settingValue gives it
        const char *asText; // a port's or a path's text
        bool reads;
    } cases[] = {
        {"VelTHC", "1,5", 1.5, "", true},
        {"VelTHC", "abc", 0.0, "", false},
        {"InvDir", "x", 0, "", false},
        {"AutoConectar", "1", 1, "", true},
        {"AutoConectar", "0", 0, "", true},
        {"AutoConectar", "yes", 0, "", false},
        {"AutoConectar", "2", 0, "", false},
        {"Puerto", "com7", 0, "COM7", true},
        {"Puerto", "COM21:", 0, "", false},
        {"Puerto", "COM021", 0, "", false},
        {"SinDatos", "1,5", 1500, "", true},
        {"SinDatos", "0.3", 300, "", true},
        {"SinDatos", "0", 0, "", true},
        {"SinDatos", "-1", 0, "", false},
        {"SinDatos", "3601", 0, "", false},
        {"ArcLog", "cuts.csv", 0, "cuts.csv", true},
        {"ArcLog", longPath, 0, longPath.c_str(), true},
        {"ArcLog", fullPath, 0, fullPath.c_str(), true},
        {"ArcLog", pastPath, 0, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        stored = {{c.key, c.text}};
        SettingProblems problems;
        loadSettingsFrom(loaded, readFake, &problems);
        EXPECT_EQ(valueOf(c.key), c.value);
        if (std::string(c.key) == "Puerto") {
            EXPECT_STREQ(loaded.port.text, c.asText);
        }
        if (std::string(c.key) == "ArcLog") {
            EXPECT_STREQ(loaded.arcLog.text, c.asText);
        }
        ASSERT_EQ(problems.count, c.reads ? 0 : 1);
        if (!c.reads) {
            EXPECT_STREQ(problems.items[0].key, c.key);
            EXPECT_EQ(problems.items[0].text, c.text.substr(0, iniValueSize - 1));
        }
    }
    // Every one that does not read is told, in the file's key order.
    stored = {{"SinDatos", "1e9"}, {"VelTHC", "abc"}, {"Puerto", "LPT1"}, {"ArcLog", pastPath}};
    SettingProblems problems;
    loadSettingsFrom(loaded, readFake, &problems);
    ASSERT_EQ(problems.count, 4);
    const char *keys[] = {"VelTHC", "Puerto", "SinDatos", "ArcLog"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(problems.items[i].key, keys[i]);
}

TEST_F(SettingTable, StoredTextsAsTheyLoad)
{
    const Settings d = defaultSettings();
    struct {
        const char *key, *text;
        double value;
    } cases[] = {
        {"StartDelay", "", d.cfgStartDelay}, // empty value: the default
        {"StartDelay", "abc", 0.0},          // not a number: 0
        {"StartDelay", "0.25", 0.25},
        {"StartDelay", "0,75", 0.75}, // saved under a comma locale
        {"VSetpoint", " 120.5V", 120.5},
        {"ProbeEnable", "0.9", 0}, // integers are cut toward zero
        {"ProbeEnable", "2", 2},   // kept as read until the host refreshes it
        {"ProbeEnable", "", static_cast<double>(d.enableProbe)},
        {"InvDir", "-0.5", 0},
        {"InvDir", "1.9", 1},
        {"InvProbeEnable", "", static_cast<double>(d.invProbeEn)},
    };
    for (const auto &c : cases) {
        stored = {{c.key, c.text}};
        loadSettingsFrom(loaded, readFake);
        EXPECT_EQ(valueOf(c.key), c.value) << c.key << "=" << c.text;
    }
}

TEST_F(SettingTable, SaveWritesTheSevenNumbersInOrderAndReadsBack)
{
    stored = {{"VSetpoint", "150.25"}, {"StartDelay", "0.25"}, {"IHS", "-1.5"},
              {"VelTHC", "55"},        {"VelProbe", "66"},     {"VelMinTHC", "7.5"},
              {"ProbeEnable", "0"},    {"InvDir", "1"},        {"StepsPerMM", "1e3"}};
    loadSettingsFrom(loaded, readFake);
    stored.clear();
    saveSettingsTo(loaded, writeFake);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"VSetpoint", "150.250"},   {"StartDelay", "0.250"}, {"IHS", "-1.500"},
        {"VelTHC", "55.000"},       {"VelProbe", "66.000"},  {"VelMinTHC", "7.500"},
        {"StepsPerMM", "1000.000"},
    };
    EXPECT_EQ(written, expected); // no flag is ever written

    // What was saved loads as the same values.
    loadSettingsFrom(loaded, readFake);
    EXPECT_EQ(valueOf("VSetpoint"), 150.25);
    EXPECT_EQ(valueOf("IHS"), -1.5);
    EXPECT_EQ(valueOf("ProbeEnable"),
              defaultSettings().enableProbe); // not saved: the default again
}

// A DRO holding NaN or an infinity at stop: writing it would give a text the
// next start refuses ("VelTHC no valido: nan") and reads as 0. The key keeps
// what the file held; every other number is written as usual.
TEST_F(SettingTable, ANumberThatIsNotFiniteIsNotSaved)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> saved = {"VSetpoint", "StartDelay", "IHS",       "VelTHC",
                                            "VelProbe",  "VelMinTHC",  "StepsPerMM"};
    struct {
        double Settings::*value;
        double v;
        const char *key;
    } cases[] = {
        {&Settings::cfgVelTHC, nan, "VelTHC"},
        {&Settings::cfgVelTHC, inf, "VelTHC"},
        {&Settings::cfgVelTHC, -inf, "VelTHC"},
        {&Settings::cfgVSetpoint, nan, "VSetpoint"},
        {&Settings::cfgIHS, -inf, "IHS"},
        {&Settings::cfgStepsPerMM, inf, "StepsPerMM"},
        {&Settings::cfgVelMinTHC, nan, "VelMinTHC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.v));
        stored.clear();
        for (const std::string &key : saved)
            stored[key] = "55";
        written.clear();
        Settings s = defaultSettings();
        s.*c.value = c.v;
        saveSettingsTo(s, writeFake);
        std::vector<std::string> keys;
        for (const auto &w : written)
            keys.push_back(w.first);
        std::vector<std::string> others = saved;
        others.erase(std::find(others.begin(), others.end(), c.key));
        EXPECT_EQ(keys, others);
        EXPECT_EQ(stored[c.key], "55");
        EXPECT_EQ(stored["VelProbe"], "70.000") << "the others as they stand";
        // The next start reads the file without a word.
        SettingProblems problems;
        loadSettingsFrom(loaded, readFake, &problems);
        EXPECT_EQ(problems.count, 0) << problems.items[0].key;
        EXPECT_EQ(valueOf(c.key), 55.0);
    }
}

TEST_F(SettingTable, HostReadAsksDrosThenLedsInOrder)
{
    stored = {{"StepsPerMM", "400"}, {"InvReady", "1"}};
    loadSettingsFrom(loaded, readFake);
    readHostSettings(loaded, droFake, ledFake);
    // Pinned on purpose: the host's DROs, then its LEDs, in the order the host expects them read.
    EXPECT_EQ(hostCalls,
              (std::vector<int>{1006, 1001, 1002, 1003, 1004, 1007, 1000, 1001, 1002, 1003, 1005}));
    struct {
        const char *key;
        double value;
    } after[] = {
        {"VSetpoint", droVSetpoint + 0.25},
        {"StartDelay", droStartDelay + 0.25},
        {"IHS", droIhs + 0.25},
        {"VelTHC", droVelThc + 0.25},
        {"VelProbe", droVelProbe + 0.25},
        {"VelMinTHC", droVelMinThc + 0.25},
        {"StepsPerMM", 400}, // never read from the host
        {"ProbeEnable", 1},
        {"ArrancaPlasma", 0},
        {"Transfer", 1},
        {"ReturnUp", 1},
        {"THCEnable", 1},
        {"InvReady", 1}, // inversions only from the file
    };
    for (const auto &a : after)
        EXPECT_EQ(valueOf(a.key), a.value) << a.key;
}

TEST_F(SettingTable, MissingHostCallbacksLeaveTheirSettings)
{
    stored = {{"VSetpoint", "99"}, {"Transfer", "5"}};
    loadSettingsFrom(loaded, readFake);
    readHostSettings(loaded, nullptr, ledFake);
    EXPECT_EQ(valueOf("VSetpoint"), 99.0);
    EXPECT_EQ(valueOf("Transfer"), 1);
    readHostSettings(loaded, droFake, nullptr);
    EXPECT_EQ(valueOf("VSetpoint"), droVSetpoint + 0.25);
    EXPECT_EQ(valueOf("ArrancaPlasma"), 0);
}

} // namespace
