// The simulated device's telemetry and command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "options.h"
#include "telemetry.h"

using namespace thcsim;

TEST(ThcsimVolts, FollowsTheSetpointWithLagAndBoundedNoise)
{
    VoltModel m;
    // The arguments, as the checks below bear out: a starting voltage of 5 V, a lag time constant
    // of 0.3 s, a noise amplitude of 0 and a seed.
    initVoltModel(&m, 5.0, 0.3, 0.0, 1);
    EXPECT_DOUBLE_EQ(advanceVolts(&m, 1.0), 5.0); // idle before any frame
    setSetpoint(&m, 140.0);
    double oneTau = advanceVolts(&m, 0.3);
    // After one time constant the gap closes by 1 - e^-1. From 5 V toward 140 V, that is 5 + 135 ×
    // 0.632 ≈ 90.33 V.
    EXPECT_NEAR(oneTau, 5.0 + 135.0 * (1 - std::exp(-1.0)), 1e-9);
    // Steps of any size reach the same point: the lag does not depend on
    // how often the line is sent.
    VoltModel fine;
    initVoltModel(&fine, 5.0, 0.3, 0.0, 1);
    setSetpoint(&fine, 140.0);
    double v = 0;
    // 300 steps of 1 ms add up to the same 0.3 s. Matching within 1e-9 means each step's decay
    // must compound exactly to the single large step's.
    for (int i = 0; i < 300; i++)
        v = advanceVolts(&fine, 0.001);
    EXPECT_NEAR(v, oneTau, 1e-9);

    // With noise: every reading within the amplitude of the noiseless value.
    VoltModel noisy;
    initVoltModel(&noisy, 5.0, 0.3, 2.0, 42);
    setSetpoint(&noisy, 100.0);
    // 10 s is over 33 time constants, so the noiseless value sits at 100 V to well below the
    // tolerance. The spread measured next comes from the noise alone.
    advanceVolts(&noisy, 10.0);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 2000; i++) {
        // A zero time step leaves the lagged value where it is, so each call differs only by a
        // fresh noise draw.
        double r = advanceVolts(&noisy, 0.0);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    // An amplitude of 2 bounds every reading to 100 ± 2 V.
    EXPECT_GE(lo, 98.0);
    EXPECT_LE(hi, 102.0);
    EXPECT_LT(lo, 99.0); // the noise does spread
    EXPECT_GT(hi, 101.0);

    // Never below zero, even when the noise is larger than the voltage.
    VoltModel low;
    // Noise of 5 V around a 0 V reading would go negative half the time if readings were not held
    // at zero.
    initVoltModel(&low, 0.0, 0.3, 5.0, 7);
    for (int i = 0; i < 200; i++)
        EXPECT_GE(advanceVolts(&low, 0.01), 0.0);
}

TEST(ThcsimVolts, SameSeedSameReadings)
{
    VoltModel a, b;
    initVoltModel(&a, 5.0, 0.3, 1.0, 9);
    initVoltModel(&b, 5.0, 0.3, 1.0, 9);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(advanceVolts(&a, 0.1), advanceVolts(&b, 0.1));
    VoltModel zero;
    // If seed 0 were used as-is, it could leave some generators stuck at one value. Two draws that
    // differ show it does not.
    initVoltModel(&zero, 5.0, 0.3, 1.0, 0); // seed 0 must still give noise
    double first = advanceVolts(&zero, 0), second = advanceVolts(&zero, 0);
    EXPECT_NE(first, second);
}

TEST(ThcsimTelemetry, LineFormats)
{
    // The reading is rounded to one decimal, so 139.96 goes out as 140.0.
    EXPECT_EQ(telemetryLine(139.96), "V:140.0\n");
    EXPECT_EQ(telemetryLine(0.0), "V:0.0\n");
    EXPECT_EQ(stampLine(43201234.56), "V:1234.6\n");
    std::string o = overlongLine(300);
    // 300 bytes of content plus the line feed give 301.
    EXPECT_EQ(o.size(), 301u);
    EXPECT_EQ(o.compare(0, 8, "V:999.0 "), 0);
    EXPECT_EQ(o.find('\n'), 300u);
}

TEST(ThcsimTelemetry, MalformedLinesEachBreakOneRule)
{
    // The generator state is passed by pointer, and every call advances it.
    uint64_t rng = 3;
    for (unsigned k = 0; k < malformedKinds; k++) {
        std::string s = malformedLine(k, &rng);
        ASSERT_FALSE(s.empty()) << malformedName(k);
        size_t lf = s.find('\n');
        // At most one line feed, and only at the end; the kind without one
        // is the carriage return that joins the next line.
        if (k == malformedKinds - 1)
            EXPECT_EQ(s, "\r");
        else
            EXPECT_EQ(lf, s.size() - 1) << malformedName(k);
    }
    std::string noise = malformedLine(0, &rng);
    // Kind 0 carries binary bytes: a NUL and then 0xff.
    EXPECT_EQ(noise[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(noise[1]), 0xffu);
    EXPECT_EQ(malformedLine(malformedKinds + 1, &rng), malformedLine(1, &rng)); // kinds cycle
}

TEST(ThcsimOptions, ParsesTheAgreedCommandLine)
{
    // An empty error means the arguments must parse. Any other text must appear somewhere in the
    // returned message.
    struct Case {
        std::vector<const char *> args;
        const char *error;
    } cases[] = {
        {{"/dev/pts/3"}, ""},
        {{"--link", "/tmp/com7", "--rate", "200", "--noise", "0", "--duration", "30",
          "--hangup-after", "2.5", "--silent-after", "1", "--malformed", "--overlong", "--summary",
          "1", "--stamp", "--strict"},
         ""},
        {{}, "give a DEVICE or --link PATH"},
        {{"/dev/a", "--link", "x"}, "not both"},
        {{"/dev/a", "/dev/b"}, "only one DEVICE"},
        {{"--link"}, "--link needs a path"},
        {{"/dev/a", "--rate"}, "--rate needs a value"},
        {{"/dev/a", "--rate", "-1"}, "--rate wants a number from 0 to 10000"},
        {{"/dev/a", "--rate", "10x"}, "not \"10x\""},
        {{"/dev/a", "--rate", "nan"}, "--rate wants"},
        {{"/dev/a", "--summary", "0"}, "--summary wants"},
        {{"/dev/a", "--overlong-len", "254"}, "from 255"},
        {{"/dev/a", "--malformed-every", "0"}, "from 1"},
        {{"/dev/a", "--bogus"}, "unknown option --bogus"},
        {{"/dev/a", "--cut"}, ""},
        {{"/dev/a", "--phase", "void=0.5", "--cuts", "5", "--drift", "0", "--cut-log", "/tmp/x"},
         ""},
        {{"/dev/a", "--phase", "bogus=1"},
         "NAME one of idle, pierce, settle, cut, corner, void, off"},
        {{"/dev/a", "--phase", "cut"}, "--phase cut= wants seconds from 0.01 to 3600, not \"cut\""},
        {{"/dev/a", "--phase", "cut=0"}, "wants seconds from 0.01"},
        {{"/dev/a", "--cuts", "0"}, "--cuts wants a whole number from 1 to 100000"},
        {{"/dev/a", "--cut", "--stamp"}, "does not go with --stamp"},
        {{"/dev/a", "--cut", "--malformed"}, "does not go with"},
        {{"/dev/a", "--cut", "--rate", "0"}, "--cut needs a --rate above 0"},
        {{"/dev/a", "--cut-log", ""}, "--cut-log needs a path"},
        {{"/dev/a", "--seed", "x"}, "--seed wants a whole number, not \"x\""},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"thcsim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Options o;
        // parseOptions reports failure through the returned string, which is empty on success.
        std::string err = parseOptions(static_cast<int>(argv.size()), argv.data(), &o);
        if (*c.error == 0)
            EXPECT_EQ(err, "") << argv.size();
        else
            EXPECT_NE(err.find(c.error), std::string::npos) << c.error << " / got: " << err;
    }

    Options o;
    const char *argv[] = {"thcsim",         "--link", "/tmp/com7", "--rate", "50",
                          "--overlong-len", "400",    "--seed",    "5"};
    // The count of 9 must match the array above, or parsing would stop short or read past it.
    ASSERT_EQ(parseOptions(9, argv, &o), "");
    EXPECT_EQ(o.link, "/tmp/com7");
    EXPECT_EQ(o.rate, 50.0);
    // No --overlong flag was given. Setting --overlong-len alone is enough to turn overlong lines
    // on.
    EXPECT_TRUE(o.overlong);
    EXPECT_EQ(o.overlongLen, 400u);
    EXPECT_EQ(o.seed, 5u);
    // Malformed lines are left off unless asked for.
    EXPECT_FALSE(o.malformed);
}
