/*
 * Tests the three helpers from convert.h: truncToInt32, parseDecimal and formatDecimal3.
 * truncToInt32 must drop the fraction toward zero, clamp anything outside the 32-bit range to its
 * nearest end, and turn NaN into 0. parseDecimal reads a leading number, takes a comma as the
 * decimal mark only when asked to, and reports through its flag whether any number was found.
 * formatDecimal3 writes three decimals and switches to exponent form when that would not fit. The
 * last test checks that both parsing and formatting keep the full stop even under a comma locale.
 */
#include "comma_locale.h"
#include "convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The lowest int is written as -2147483647 - 1 because 2147483648 on its own does not fit in an
// int literal.
TEST(PluginConvert, TruncatesTowardZeroAndSaturates)
{
    struct {
        double in;
        int out;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {-0.5, 0},
        {0.0, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, 2147483647},
        {1e12, 2147483647},
        {inf, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483648.9, -2147483647 - 1},
        {-1e300, -2147483647 - 1},
        {-inf, -2147483647 - 1},
        {nan, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truncToInt32(c.in), c.out) << c.in;
}

TEST(PluginConvert, DecimalTextReadAsTheSettingsFileHoldsIt)
{
    // With a comma allowed (the settings file) and without (telemetry).
    struct {
        const char *text;
        bool comma;
        double value;
        bool found;
    } cases[] = {
        {"0.500", true, 0.5, true},
        {"0,500", true, 0.5, true},  // saved under a comma locale
        {"0,500", false, 0.0, true}, // the comma ends the number
        {"  -1.5e2x", true, -150.0, true},
        {"+7", true, 7.0, true},
        {".5", true, 0.5, true},
        {",5", true, 0.5, true},
        {"5.", true, 5.0, true},
        {"1.234,5", true, 1.234, true}, // one point only
        {"1e", true, 1.0, true},
        {"abc", true, 0.0, false},
        {"", true, 0.0, false},
        {".", true, 0.0, false},
        {",", true, 0.0, false},
        {"-", true, 0.0, false},
        {"inf", true, 0.0, false},
        {"nan", true, 0.0, false},
    };
    for (const auto &c : cases) {
        // found starts as the opposite of the expected answer, so the check only passes if
        // parseDecimal actually wrote it.
        bool found = !c.found;
        EXPECT_DOUBLE_EQ(parseDecimal(c.text, c.comma, &found), c.value) << '"' << c.text << '"';
        EXPECT_EQ(found, c.found) << '"' << c.text << '"';
    }
    bool found = false;
    // A value too large for a double reads as infinity and one too small reads as zero; found is
    // not checked for either.
    EXPECT_TRUE(std::isinf(parseDecimal("1e999", true, &found)));
    EXPECT_EQ(parseDecimal("1e-999", true, &found), 0.0);
    // A run of digits longer than the conversion buffer is cut, not overrun.
    std::string digits(2000, '9');
    EXPECT_GT(parseDecimal(digits.c_str(), true, &found), 1e300);
}

TEST(PluginConvert, DecimalTextWrittenWithThreeDecimalsOrWhole)
{
    struct {
        double value;
        const char *text;
    } cases[] = {
        {0.5, "0.500"},
        {140.0, "140.000"},
        {-1.5, "-1.500"},
        {0.0005, "0.001"},
        {99.9999, "100.000"},
        {1e300, "1.0000000000000001e+300"}, // three decimals would not fit in 31 characters
    };
    for (const auto &c : cases) {
        char buf[32];
        formatDecimal3(c.value, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
    // The exponent form reads back as the very same double.
    char buf[32];
    formatDecimal3(-1e300, buf, sizeof buf);
    bool found = false;
    EXPECT_EQ(parseDecimal(buf, true, &found), -1e300);
}

TEST(PluginConvert, FullStopEvenUnderACommaLocale)
{
    if (!useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma installed (the Wine test covers it)";
    char buf[32];
    formatDecimal3(0.5, buf, sizeof buf);
    bool found = false;
    double point = parseDecimal("0.500", true, &found);
    double comma = parseDecimal("0,500", true, &found);
    // The results are taken first and LC_NUMERIC is set back to C before the checks, so the tests
    // that follow run under the C locale.
    setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(buf, "0.500");
    EXPECT_DOUBLE_EQ(point, 0.5);
    EXPECT_DOUBLE_EQ(comma, 0.5);
}

} // namespace
