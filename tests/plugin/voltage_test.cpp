#include "comma_locale.h"
#include "voltage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

TEST(PluginVoltage, ParsesTheFirstMarker)
{
    struct {
        const char *line;
        double volts;
    } cases[] = {
        {"V:123.4", 123.4},
        {"ARC V:95,OK", 95.0}, // a comma ends the number
        {"V:12 V:13", 12.0},   // only the first marker counts
        {"V:abc", 0.0},        // marker without a number: no arc, 0 V
        {"V:", 0.0},
        {"V:OFF", 0.0},
        {"V:---", 0.0},
        {"V:-3", -3.0},
        {"v:12", -1.0}, // case matters
        {"no marker", -1.0},
        {"", -1.0},
        {"V:100\r", 100.0},
        {"V: \t 42", 42.0}, // blanks after the marker are skipped
        {"V:+7", 7.0},
        {"V:.5", 0.5},
        {"V:5.", 5.0},
        {"V:.", 0.0},
        {"V:1e2", 100.0},
        {"V:1.5E-1x", 0.15},
        {"V:1e", 1.0}, // an exponent without digits is not taken
        {"V:2e+", 2.0},
        {"V:0x10", 0.0}, // no hexadecimal: the 0 before the x
        {"V:nan", 0.0},  // no named values either
        {"V:inf", 0.0},
        {"V:-inf", 0.0},
        {"THC;V:88.25;ARC:1", 88.25},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(extractVoltage(c.line), c.volts) << '"' << c.line << '"';
}

TEST(PluginVoltage, OutOfRangeNumbers)
{
    EXPECT_TRUE(std::isinf(extractVoltage("V:1e999")));
    EXPECT_GT(extractVoltage("V:1e999"), 0.0);
    EXPECT_LT(extractVoltage("V:-1e999"), 0.0);
    EXPECT_EQ(extractVoltage("V:1e-999"), 0.0);
    EXPECT_FALSE(std::isnan(extractVoltage("V:nan")));
}

TEST(PluginVoltage, FullStopEvenUnderACommaLocale)
{
    if (!useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double comma = extractVoltage("V:12,5");
    double point = extractVoltage("V:123.4");
    setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(comma, 12.0);
    EXPECT_DOUBLE_EQ(point, 123.4);
}

} // namespace
