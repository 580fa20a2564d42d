#include "status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PluginStatusText, OpenFailures)
{
    struct {
        unsigned long code;
        const char *text;
    } cases[] = {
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
    struct {
        const char *line;
        const char *shown;
    } cases[] = {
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
