#include "ini_path.h"
#include "status_text.h"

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
    struct { const char *profile; const char *path; } cases[] = {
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

TEST(PluginStatusText, OpenFailures)
{
    struct { unsigned long code; const char *text; } cases[] = {
        {2, "Error: COM9 no existe"},
        {3, "Error: COM9 no existe"},
        {5, "Error: COM9 acceso denegado"},
        {32, "Error: COM9 ya esta en uso"},
        {170, "Error: COM9 ya esta en uso"},
        {31, "Error al abrir COM9 (codigo 31)"},
        {4294967295ul, "Error al abrir COM9 (codigo 4294967295)"},
    };
    for (const auto &c : cases) {
        char buf[64];
        formatOpenError(c.code, "COM9", buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.code;
    }
    char buf[64];
    std::string longName(80, 'N');
    formatOpenError(1234, longName.c_str(), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), ("Error al abrir " + longName).substr(0, 63));
}

TEST(PluginStatusText, RxViewDropsTrailingCarriageReturn)
{
    struct { const char *line; const char *shown; } cases[] = {
        {"V:100\r", "V:100"}, {"V:100", "V:100"}, {"\r", ""}, {"A\rB", "A\rB"}, {"A\r\r", "A\r"},
    };
    for (const auto &c : cases) {
        char buf[512];
        formatRxLine(c.line, buf, sizeof buf);
        EXPECT_STREQ(buf, c.shown);
    }
}

TEST(PluginStatusText, HeldMessageStandsUntilTheLinkChangesOrItIsReleased)
{
    auto refresh = [](HeldStatus &h, int connected) {
        char buf[64];
        refreshStatus(h, connected, "COM3", buf, sizeof buf);
        return std::string(buf);
    };
    HeldStatus h = {};
    EXPECT_EQ(refresh(h, 0), "Desconectado");
    EXPECT_EQ(refresh(h, 1), "OK - COM3");

    // A failed open while disconnected: every tick keeps it...
    holdStatus(h, "Error: COM3 ya esta en uso", 0);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(refresh(h, 0), "Error: COM3 ya esta en uso");
    // ...until the link state changes, and then it is gone for good.
    EXPECT_EQ(refresh(h, 1), "OK - COM3");
    EXPECT_EQ(refresh(h, 0), "Desconectado");

    // Shown while connected (no port chosen): it stands until the link drops.
    holdStatus(h, "Selecciona un puerto", 1);
    EXPECT_EQ(refresh(h, 1), "Selecciona un puerto");
    EXPECT_EQ(refresh(h, 0), "Desconectado");

    // A button press releases it.
    holdStatus(h, "Error: COM9 no existe", 0);
    releaseStatus(h);
    EXPECT_EQ(refresh(h, 0), "Desconectado");

    // Cut like every status text.
    std::string longText(100, 'e');
    holdStatus(h, longText.c_str(), 0);
    EXPECT_EQ(refresh(h, 0), longText.substr(0, 63));
}

} // namespace
