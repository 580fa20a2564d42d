#include "ini_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string iniFor(const std::string &profile)
{
    char out[260];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(deriveIniPath(profile.c_str(), out, sizeof out), 1);
    return out;
}

TEST(PluginIniPath, Derivation)
{
    struct {
        const char *profile;
        const char *path;
    } cases[] = {
        {"Plasma", "Plasma.ini"},
        {"Plasma.xml", "Plasma.ini"},
        {"C:\\Mach3\\Plasma.xml", "C:\\Mach3\\Plasma.ini"},
        {"C:\\Mach3.1\\Plasma", "C:\\Mach3.ini"}, // the last dot wins, wherever it is
        {"a.b.c", "a.b.ini"},
        {"Plasma.", "Plasma.ini"},
        {".xml", ".ini"},
        {"", ".ini"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iniFor(c.profile), c.path) << c.profile;
}

TEST(PluginIniPath, LongNamesAreCutToFitAndKeepTheExtension)
{
    // 255 characters of name plus ".ini" fill the 259 the array holds.
    std::string noDot(300, 'p');
    EXPECT_EQ(iniFor(noDot), std::string(255, 'p') + ".ini");
    EXPECT_EQ(iniFor(std::string(255, 'p')), std::string(255, 'p') + ".ini");
    EXPECT_EQ(iniFor(std::string(256, 'p')), std::string(255, 'p') + ".ini");
    // The extension is found in the whole name, not in a cut copy of it.
    std::string late = "C:\\dir.d\\" + std::string(280, 'q') + ".xml";
    EXPECT_EQ(iniFor(late), late.substr(0, 255) + ".ini");

    char tiny[5];
    EXPECT_EQ(deriveIniPath("Plasma", tiny, sizeof tiny), 1);
    EXPECT_STREQ(tiny, ".ini");
    EXPECT_EQ(deriveIniPath("Plasma", tiny, 4), 0);
}

} // namespace
