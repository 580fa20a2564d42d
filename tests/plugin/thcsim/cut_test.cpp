// The cut script of thcsim --cut: phases in order, voltages in their bands,
// the drift, the seed, and the rows of its CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cut.h"
#include "options.h"

using namespace thcsim;

namespace {

struct PhaseRun {
    CutPhase phase;
    uint64_t cut;
    std::vector<CutSample> samples;
};

// The script from its first line to done, as runs of one phase of one cut.
std::vector<PhaseRun> play(const CutScript &s, double setpoint, uint64_t *lines)
{
    std::vector<PhaseRun> runs;
    uint64_t step = 0;
    for (;; step++) {
        CutSample c = cutSample(s, step, setpoint);
        if (c.done)
            break;
        if (runs.empty() || runs.back().phase != c.phase || runs.back().cut != c.cut)
            runs.push_back({c.phase, c.cut, {}});
        runs.back().samples.push_back(c);
    }
    *lines = step;
    return runs;
}

double maxVolts(const PhaseRun &r)
{
    double m = 0;
    for (const CutSample &c : r.samples)
        m = std::max(m, c.volts);
    return m;
}

} // namespace

TEST(ThcsimCut, PhasesComeInOrderCutAfterCutThenTheScriptEnds)
{
    CutScript s;
    s.cuts = 2;
    s.rate = 10;
    uint64_t lines = 0;
    std::vector<PhaseRun> runs = play(s, 140, &lines);

    const CutPhase oneCut[] = {phase_idle, phase_pierce, phase_settle, phase_cut, phase_corner,
                               phase_cut,  phase_void,   phase_cut,    phase_off};
    ASSERT_EQ(runs.size(), 2 * std::size(oneCut));
    for (size_t i = 0; i < runs.size(); i++) {
        EXPECT_EQ(runs[i].phase, oneCut[i % std::size(oneCut)]) << "run " << i;
        EXPECT_EQ(runs[i].cut, i / std::size(oneCut) + 1) << "run " << i;
    }
    // Default lengths at 10 lines/s: idle 1 s, pierce 0.4, settle 0.6, three
    // cut stretches of 1.5, corner 0.8, void 0.3, off 0.5.
    const size_t lengths[] = {10, 4, 6, 15, 8, 15, 3, 15, 5};
    for (size_t i = 0; i < std::size(oneCut); i++)
        EXPECT_EQ(runs[i].samples.size(), lengths[i]) << cutPhaseName(runs[i].phase);
    EXPECT_EQ(lines, 2u * 81u);
    EXPECT_TRUE(cutSample(s, lines + 1000, 140).done);

    // A phase shorter than one line still sends one.
    s.seconds[phase_void] = 0.01;
    runs = play(s, 140, &lines);
    EXPECT_EQ(runs[6].phase, phase_void);
    EXPECT_EQ(runs[6].samples.size(), 1u);
}

TEST(ThcsimCut, VoltagesStayInTheBandsOfTheirPhase)
{
    CutScript s;
    s.cuts = 3;
    s.rate = 50;
    s.noise = 2.0;
    s.drift = 0.5;
    const double sp = 120, n = s.noise;
    uint64_t lines = 0;
    std::vector<PhaseRun> runs = play(s, sp, &lines);
    // Arc time of all cuts bounds the drift: it only rises.
    double arcSeconds = 0;
    for (CutPhase p : cutSequence)
        arcSeconds += (p == phase_idle || p == phase_off) ? 0 : s.seconds[p];
    const double drift = s.drift * arcSeconds * static_cast<double>(s.cuts) + 0.1;

    struct Band {
        CutPhase phase;
        double lo, hi; // above the setpoint
        double reach;  // the phase's top must get this far above the setpoint
    } bands[] = {
        {phase_pierce, -n, pierceRise + n + drift, 0.8 * pierceRise},
        {phase_settle, -n, 0.5 * pierceRise + n + drift, 0.4 * pierceRise},
        {phase_cut, -n, n + drift, 0},
        {phase_corner, -n, cornerRise + n + drift, 0.8 * cornerRise},
        {phase_void, voidJump - n, voidJump + n + drift, voidJump - n},
    };
    for (const PhaseRun &r : runs) {
        if (r.phase == phase_idle) {
            for (const CutSample &c : r.samples)
                EXPECT_FALSE(c.arc) << "idle, cut " << r.cut;
            continue;
        }
        if (r.phase == phase_off) {
            // The arc goes: one 0 V line, then the no-arc form.
            EXPECT_TRUE(r.samples[0].arc);
            EXPECT_EQ(r.samples[0].volts, 0.0);
            for (size_t i = 1; i < r.samples.size(); i++)
                EXPECT_FALSE(r.samples[i].arc) << "off line " << i;
            ASSERT_GE(r.samples.size(), 2u);
            continue;
        }
        const Band *b = nullptr;
        for (const Band &x : bands)
            if (x.phase == r.phase)
                b = &x;
        ASSERT_NE(b, nullptr) << cutPhaseName(r.phase);
        for (const CutSample &c : r.samples) {
            ASSERT_TRUE(c.arc);
            EXPECT_GE(c.volts, sp + b->lo) << cutPhaseName(r.phase) << ", cut " << r.cut;
            EXPECT_LE(c.volts, sp + b->hi) << cutPhaseName(r.phase) << ", cut " << r.cut;
        }
        EXPECT_GE(maxVolts(r), sp + b->reach) << cutPhaseName(r.phase) << ", cut " << r.cut;
    }

    // The settle ends on the cut voltage: its last line is within the noise
    // (and a little of the spike) of the cut line that follows.
    EXPECT_LT(runs[2].samples.back().volts - runs[3].samples.front().volts, 2 * n + 1.0);

    // The voltage never goes below 0, whatever the noise.
    s.noise = 50;
    s.cuts = 1;
    for (const PhaseRun &r : play(s, 10, &lines))
        for (const CutSample &c : r.samples)
            EXPECT_GE(c.volts, 0.0);
}

TEST(ThcsimCut, DriftFollowsArcTimeAndTheSetpointMovesTheCut)
{
    CutScript s;
    s.cuts = 3;
    s.rate = 10;
    s.noise = 0;
    s.drift = 1.0;
    uint64_t lines = 0;
    std::vector<PhaseRun> runs = play(s, 140, &lines);
    // Without noise the cut voltage is the setpoint plus 1 V per second of arc
    // so far; one cut has 0.4 + 0.6 + 4.5 + 0.8 + 0.3 = 6.6 s of arc, and the
    // first cut line of cut 1 comes after pierce and settle (1.0 s).
    EXPECT_NEAR(runs[3].samples[0].volts, 141.0, 0.051);
    EXPECT_NEAR(runs[9 + 3].samples[0].volts, 141.0 + 6.6, 0.051);
    EXPECT_NEAR(runs[18 + 3].samples[0].volts, 141.0 + 13.2, 0.051);

    // The voltage is a function of the line and the setpoint of that moment.
    CutSample at100 = cutSample(s, 30, 100), at140 = cutSample(s, 30, 140);
    EXPECT_EQ(at100.phase, phase_cut);
    EXPECT_NEAR(at140.volts - at100.volts, 40.0, 1e-9);
}

TEST(ThcsimCut, SameSeedSameLinesOtherSeedOtherNoise)
{
    CutScript a, b;
    a.seed = b.seed = 7;
    a.noise = b.noise = 1.5;
    CutScript other = a, quiet = a;
    other.seed = 8;
    quiet.noise = 0;
    int differ = 0;
    double lo = 1e9, hi = -1e9;
    for (uint64_t step = 0; step < 200; step++) {
        CutSample x = cutSample(a, step, 140), y = cutSample(b, step, 140);
        EXPECT_EQ(cutLine(x), cutLine(y)) << step;
        EXPECT_EQ(x.volts, y.volts) << step;
        differ += cutSample(other, step, 140).volts != x.volts;
        if (x.arc && x.volts > 0) {
            double dv = x.volts - cutSample(quiet, step, 140).volts;
            lo = std::min(lo, dv);
            hi = std::max(hi, dv);
        }
    }
    EXPECT_GT(differ, 100);
    // The noise stays within its amplitude and spreads both ways.
    EXPECT_GE(lo, -1.5);
    EXPECT_LE(hi, 1.5);
    EXPECT_LT(lo, -1.0);
    EXPECT_GT(hi, 1.0);
}

TEST(ThcsimCut, LinesAndCsvRows)
{
    CutSample arc;
    arc.phase = phase_pierce;
    arc.cut = 2;
    arc.arc = true;
    arc.volts = 177.64;
    CutSample none;
    none.phase = phase_off;
    none.cut = 12;
    EXPECT_EQ(cutLine(arc), "V:177.6\n");
    EXPECT_EQ(cutLine(none), "V:OFF\n");

    std::string iso = isoLocalTime(2026, 1, 7, 9, 5, 3, 45);
    EXPECT_EQ(iso, "2026-01-07T09:05:03.045");
    EXPECT_EQ(cutLogRow(1539, iso, arc, 140, cutLine(arc)),
              "1539,2026-01-07T09:05:03.045,pierce,2,177.6,140.0,V:177.6\n");
    EXPECT_EQ(cutLogRow(0, iso, none, 99.5, cutLine(none)),
              "0,2026-01-07T09:05:03.045,off,12,,99.5,V:OFF\n");
    // A line that a CSV reader would split is quoted.
    EXPECT_EQ(cutLogRow(5, iso, none, 140, "V:1,5 \"x\"\n"),
              "5,2026-01-07T09:05:03.045,off,12,,140.0,\"V:1,5 \"\"x\"\"\"\n");
    EXPECT_EQ(std::string(cutLogHeader), "ms,time,phase,cut,volts,setpoint,line\n");
}

TEST(ThcsimCut, CutOptionsMakeTheScript)
{
    // Any cut option means --cut; the script takes the shared options too.
    Options o;
    const char *argv[] = {"thcsim", "/dev/a", "--cuts", "4", "--phase", "pierce=1.25",
                          "--rate", "20",     "--seed", "9", "--noise", "3"};
    ASSERT_EQ(parseOptions(12, argv, &o), "");
    EXPECT_TRUE(o.cut);
    CutScript s = cutScriptOf(o);
    EXPECT_EQ(s.cuts, 4u);
    EXPECT_EQ(s.seconds[phase_pierce], 1.25);
    EXPECT_EQ(s.seconds[phase_idle], CutScript().seconds[phase_idle]);
    EXPECT_EQ(s.rate, 20.0);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.noise, 3.0);
}
