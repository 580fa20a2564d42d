// Reading cut logs: both kinds, the rows that stop thcplot with file and
// line, and the ones it draws as gaps or leaves out with a note.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cutlog.h"

using namespace thcplot;

namespace {

const char *const arcHeader = "ms,time,volts,setpoint,velTHC,velProbe,velMinTHC,enableProbe,"
                              "enableArranca,enableTransfer,enableReturn,enableTHC\n";

double clock(const char *iso)
{
    double ms = 0;
    // Fails the current test without stopping it when the text is rejected, and then returns 0, so
    // a bad literal shows up as a mismatch further on rather than a crash.
    EXPECT_TRUE(wallClockMs(iso, &ms)) << iso;
    return ms;
}

} // namespace

// The device kind of log carries phase, cut and line columns. Its samples are placed by the ms
// column, so the first two rows (500 and 600) end up 100 ms apart.
TEST(ThcplotLog, ReadsWhatThcsimSent)
{
    const char *text = "ms,time,phase,cut,volts,setpoint,line\n"
                       "500,2026-12-17T11:42:03.000,idle,1,,140.0,V:OFF\n"
                       "600,2026-12-17T11:42:03.100,pierce,1,171.5,140.0,V:171.5\n"
                       "700,2026-12-17T11:42:03.200,pierce,1,180.0,140.0,V:180.0\n"
                       "800,2026-12-17T11:42:03.300,off,1,0.0,140.0,V:0.0\n"
                       "900,2026-12-17T11:42:03.400,off,1,,140.0,\"V:O,FF\"\n"
                       "1000,2026-12-17T11:42:03.500,idle,2,,100.0,V:OFF\n";
    CutLog log;
    // parseCutLog returns an empty string when the log can be used at all. Rows it cannot use show
    // up in log.notes instead.
    ASSERT_EQ(parseCutLog("sent.csv", text, &log), "");
    EXPECT_TRUE(log.device);
    ASSERT_EQ(log.samples.size(), 6u);
    // An empty volts field is read as NaN, while a written 0.0 stays a real zero, as samples[3]
    // checks.
    EXPECT_TRUE(std::isnan(log.samples[0].volts)) << "the no-arc form has no value";
    EXPECT_EQ(log.samples[1].volts, 171.5);
    EXPECT_EQ(log.samples[1].at - log.samples[0].at, 100.0);
    EXPECT_EQ(log.samples[3].volts, 0.0);
    EXPECT_EQ(log.samples[5].setpoint, 100.0);
    // Phases of one cut in a row make one band, up to the next phase.
    ASSERT_EQ(log.phases.size(), 4u);
    // The six rows give four bands. The two pierce rows merge, as do the two off rows, and the cut
    // number changing from 1 to 2 starts a fresh idle band.
    const char *names[] = {"idle", "pierce", "off", "idle"};
    const long cuts[] = {1, 1, 1, 2};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(log.phases[i].name, names[i]);
        EXPECT_EQ(log.phases[i].cut, cuts[i]);
    }
    // The pierce band ends where the off band starts (row at .300), not at its own last row
    // (.200), so adjacent bands leave no gap.
    EXPECT_EQ(log.phases[1].from, clock("2026-12-17T11:42:03.100"));
    EXPECT_EQ(log.phases[1].to, clock("2026-12-17T11:42:03.300"));
    // The quoted "V:O,FF" must stay one field; split at its comma, that row would have eight
    // fields and produce a note.
    EXPECT_TRUE(log.notes.empty());
}

TEST(ThcplotLog, ReadsTheArcLogAcrossHangupsAndReconnects)
{
    // Two connection blocks separated by a blank line and a repeated header; one row ends in CR
    // LF, which must be read like a plain LF.
    std::string text = std::string(arcHeader) +
                       "0,2026-12-17T11:42:03.125,#connect COM7\n"
                       "112,2026-12-17T11:42:03.237,139.5,140,111,142,942,1,1,1,1,1\r\n"
                       "212,2026-12-17T11:42:03.337,141.25,140,111,142,942,1,1,1,1,1\n"
                       "250,2026-12-17T11:42:03.375,#hangup\n"
                       "\n" +
                       arcHeader +
                       "0,2026-12-17T11:42:04.000,#connect COM7\n"
                       "100,2026-12-17T11:42:04.100,99.9,100,111,142,942,1,1,1,1,1\n"
                       "150,2026-12-17T11:42:04.150,#disconnect\n";
    CutLog log;
    ASSERT_EQ(parseCutLog("arc.csv", text, &log), "");
    // A header starting with ms,time and holding volts but no phase column makes the arc kind, not
    // the device kind.
    EXPECT_FALSE(log.device);
    ASSERT_EQ(log.marks.size(), 4u);
    // Mark rows keep only the text after the leading '#'.
    EXPECT_EQ(log.marks[0].text, "connect COM7");
    EXPECT_EQ(log.marks[1].text, "hangup");
    EXPECT_EQ(log.marks[3].text, "disconnect");
    // Each #connect row starts its block's ms again at 0, so the second connect is placed by its
    // own time column, not by the first block's clock.
    EXPECT_EQ(log.marks[2].at, clock("2026-12-17T11:42:04.000"));
    // Every mark breaks the trace: nothing is held across it.
    std::vector<double> volts;
    for (const Sample &s : log.samples)
        volts.push_back(s.volts);
    // Seven samples: the four mark rows each add one with NaN volts, plus three data rows. So the
    // trace is broken at every mark, and the first block's last value is never carried into the
    // second block.
    ASSERT_EQ(volts.size(), 7u);
    EXPECT_TRUE(std::isnan(volts[0]));
    EXPECT_EQ(volts[1], 139.5);
    EXPECT_EQ(volts[2], 141.25);
    EXPECT_TRUE(std::isnan(volts[3]));
    EXPECT_TRUE(std::isnan(volts[4]));
    EXPECT_EQ(volts[5], 99.9);
    EXPECT_EQ(log.samples[5].setpoint, 100.0);
    EXPECT_TRUE(std::isnan(volts[6]));
}

// Each case is fed to parseCutLog on its own, and its message is looked for as a substring in the
// error and notes together.
TEST(ThcplotLog, RowsThatCannotBeReadNameFileAndLine)
{
    // A row that cannot be read is left out with a note naming file and
    // line; only a log of which no row can be read is an error.
    const std::string h = arcHeader;
    const std::string row = "5,2026-12-17T11:42:03.125,140,140,111,142,942,1,1,1,1,1\n";
    // text is the whole file, message a part that must appear in what was reported, and error
    // whether parseCutLog itself must fail rather than only note.
    struct Case {
        std::string text;
        const char *message;
        bool error;
    } cases[] = {
        {"", "f.csv: empty, not a cut log", true},
        {"\n\r\n\n", "f.csv: empty, not a cut log", true},
        {row, "f.csv:1: a data row before any header row", true},
        {"\x89PNG\r\n\x1a\n", "f.csv:1: a data row before any header row", true},
        {row + row + row,
         "f.csv:1: a data row before any header row (a cut log starts "
         "ms,time,...); not one of its 3 rows can be read",
         true},
        {h + row + "6,2026-12-17T11:42:03.125,140\n",
         "f.csv:3: 3 fields where the header has 12; left out", false},
        {h + row + "7,2026-12-17T11:42:03.125,14,0,140,111,142,942,1,1,1,1,1\n",
         "f.csv:3: 13 fields", false},
        {h + "7,2026-12-17 11:42:03.125,140,140,111,142,942,1,1,1,1,1\n" + row,
         "f.csv:2: time \"2026-12-17 11:42:03.125\" is not like 2026-12-17T11:42:03.125", false},
        {h + "7,2026-13-17T11:42:03.125,140,140,111,142,942,1,1,1,1,1\n" + row, "f.csv:2: time",
         false},
        {h + "-7,2026-12-17T11:42:03.125,140,140,111,142,942,1,1,1,1,1\n" + row,
         "f.csv:2: ms \"-7\" is not a number of milliseconds", false},
        {h + "7,2026-12-17T11:42:03.125,abc,140,111,142,942,1,1,1,1,1\n" + row,
         "f.csv:2: volts \"abc\" is not a number", false},
        {h + "7,2026-12-17T11:42:03.125,0x1A,140,111,142,942,1,1,1,1,1\n" + row,
         "volts \"0x1A\" is not a number", false},
        {h + "7,2026-12-17T11:42:03.125,140, 1,111,142,942,1,1,1,1,1\n" + row,
         "setpoint \" 1\" is not a number", false},
        {h + "7,2026-12-17T11:42:03.125,\"140,140,111,142,942,1,1,1,1,1\n" + row,
         "f.csv:2: a quote is left open", false},
        {"ms,volts,time\n", "f.csv:1: a header row must start ms,time and have a volts column",
         true},
        {h + "ms,time,phase,cut,volts,setpoint,line\n", "f.csv:2: a header of another kind", false},
        {"ms,time,phase,cut,volts,setpoint,line\n1,2026-12-17T11:42:03.125,cut,x,140,140,V:140\n",
         "f.csv:2: cut \"x\" is not a cut number", false},
        {"1,2026-12-17T11:42:03.1x5,#connect\n", "f.csv:1: time", true},
    };
    // The CutLog is made fresh for each case so notes from one case cannot match another.
    for (const Case &c : cases) {
        CutLog log;
        std::string err = parseCutLog("f.csv", c.text, &log);
        // Joining the error and all notes lets one expected message match either place, since a
        // case says only whether the call fails, not where the text lands.
        std::string said = err;
        for (const std::string &note : log.notes)
            said += "\n" + note;
        EXPECT_EQ(err.empty(), !c.error) << c.text << "\ngot: " << said;
        EXPECT_NE(said.find(c.message), std::string::npos)
            << "want: " << c.message << "\ngot: " << said;
    }
}

TEST(ThcplotLog, TornRowsAndNulBytesAreLeftOutAndTheRestRead)
{
    // A torn row, the next block glued to a row that lost its line end, and
    // the NUL bytes a power cut leaves, the next start written after them.
    std::string text = std::string(arcHeader) + "0,2026-12-17T11:42:03.000,#connect COM7\n" +
                       "100,2026-12-17T11:42:03.100,140.5,140,90,70,10,1,1,1,1,1\n" +
                       "200,2026-12-17T11:42:03.200,141.0,140,90,70,10,1,1,1,1,1,9,9\n" +
                       "300,2026-12-17T11:42:03.300,141.5,140,90,70,10,1,1,1,1,1\n" +
                       "400,2026-12-17T11:42:03.400,139.8" + arcHeader +
                       "0,2026-12-17T11:50:00.000,#connect COM7\n" +
                       "100,2026-12-17T11:50:00.100,142.0,140,90,70,10,1,1,1,1,1\n" +
                       "200,2026-12-17T11:50:00.200,14" + std::string(4000, '\0') + arcHeader +
                       "0,2026-12-17T12:00:00.000,#connect COM7\n" +
                       "100,2026-12-17T12:00:00.100,143.0,140,90,70,10,1,1,1,1,1\n" +
                       std::string(3000, '\0');
    CutLog log;
    // Damaged rows alone must never make the parse fail while readable rows remain.
    ASSERT_EQ(parseCutLog("torn.csv", text, &log), "");
    std::vector<double> volts;
    for (const Sample &s : log.samples)
        if (!std::isnan(s.volts))
            volts.push_back(s.volts);
    // Mark rows are left out here by skipping NaN. Only the four intact data rows survive, in file
    // order, including the ones after both NUL runs.
    EXPECT_EQ(volts, (std::vector<double>{140.5, 141.5, 142.0, 143.0}));
    ASSERT_EQ(log.marks.size(), 3u);
    EXPECT_EQ(log.marks[2].at, clock("2026-12-17T12:00:00.000"));
    const std::vector<std::string> notes = {
        "torn.csv:4: 14 fields where the header has 12; left out",
        "torn.csv:6: 14 fields where the header has 12; left out",
        "torn.csv:9: 4000 NUL bytes after a cut-off row (a power cut leaves them); left out",
        "torn.csv:12: 3000 NUL bytes (a power cut leaves them); left out",
    };
    EXPECT_EQ(log.notes, notes);

    // Many bad rows: the first ones named, the rest counted.
    std::string many = std::string(arcHeader) + "0,2026-12-17T11:42:03.000,#connect COM7\n";
    for (int i = 0; i < 30; i++)
        many += "1,2,3\n";
    // The same CutLog is reused. The 21 notes show that parseCutLog starts from empty notes rather
    // than adding to the 4 left by the previous parse.
    ASSERT_EQ(parseCutLog("many.csv", many, &log), "");
    ASSERT_EQ(log.notes.size(), 21u);
    EXPECT_EQ(log.notes[19], "many.csv:22: 3 fields where the header has 12; left out");
    EXPECT_EQ(log.notes[20], "many.csv: 30 rows that cannot be read left out in all, the first "
                             "20 named above");
}

// Each row is placed at its block's connect time plus its ms. A row whose time column disagrees
// only earns a note, once where the jump first appears.
TEST(ThcplotLog, AClockSetWithinAConnectionMovesNoRow)
{
    // Summer time ends at 03:00 within the first connection, the operator
    // sets the clock ahead within the second; the rows go by their ms.
    std::string text = std::string(arcHeader) +
                       "0,2026-10-25T02:59:59.000,#connect COM7\n"
                       "500,2026-10-25T02:59:59.500,140,140,90,70,10,1,1,1,1,1\n"
                       "1500,2026-10-25T02:00:00.500,141,140,90,70,10,1,1,1,1,1\n"
                       "2500,2026-10-25T02:00:01.500,142,140,90,70,10,1,1,1,1,1\n"
                       "3000,2026-10-25T02:00:02.000,#disconnect\n" +
                       arcHeader +
                       "0,2026-10-25T02:10:00.000,#connect COM7\n"
                       "1000,2026-10-25T02:10:01.000,143,140,90,70,10,1,1,1,1,1\n"
                       "2000,2026-10-25T02:15:02.000,144,140,90,70,10,1,1,1,1,1\n"
                       "2100,2026-10-25T02:15:02.100,#hangup\n";
    CutLog log;
    ASSERT_EQ(parseCutLog("dst.csv", text, &log), "");
    // Both anchors are the connect rows' own times, and everything after them in their block is
    // the anchor plus ms.
    double first = clock("2026-10-25T02:59:59.000"), second = clock("2026-10-25T02:10:00.000");
    std::vector<double> at;
    for (const Sample &s : log.samples)
        at.push_back(s.at);
    const std::vector<double> expected = {first,         first + 500,   first + 1500,
                                          first + 2500,  first + 3000,  second,
                                          second + 1000, second + 2000, second + 2100};
    // Marks are samples too, so the disconnect and the hangup appear here at first + 3000 and
    // second + 2100.
    EXPECT_EQ(at, expected);
    EXPECT_EQ(log.marks[1].at, first + 3000);
    const std::vector<std::string> notes = {
        "dst.csv:4: the clock jumps back 1 h 0 min here: the row says 2026-10-25 02:00:00.500, "
        "its ms give 2026-10-25 03:00:00.500; placed by its ms",
        "dst.csv:8: the clock goes back here",
        "dst.csv:10: the clock jumps ahead 5 min 0 s here: the row says 2026-10-25 02:15:02.000, "
        "its ms give 2026-10-25 02:10:02.000; placed by its ms",
    };
    EXPECT_EQ(log.notes, notes);

    // thcsim's log has no connect row: from its first row on. ms that run
    // backwards within a connection cannot place a row: its clock does.
    CutLog sent;
    ASSERT_EQ(parseCutLog("sent.csv",
                          "ms,time,phase,cut,volts,setpoint,line\n"
                          "300,2026-10-25T02:59:59.900,cut,1,140,140,V:140\n"
                          "400,2026-10-25T02:00:00.000,cut,1,141,140,V:141\n",
                          &sent),
              "");
    EXPECT_EQ(sent.samples[1].at, clock("2026-10-25T03:00:00.000"));
    CutLog back;
    // The disconnect's ms of 7 is below the previous 1469. From that row on, placement switches to
    // the time column, so the mark lands exactly at its written time.
    ASSERT_EQ(parseCutLog("back.csv",
                          std::string(arcHeader) + "0,2026-12-17T11:42:00.000,#connect COM7\n" +
                              "1469,2026-12-17T11:42:01.469,140,140,90,70,10,1,1,1,1,1\n" +
                              "7,2026-12-17T11:42:01.500,#disconnect\n",
                          &back),
              "");
    EXPECT_EQ(back.marks[1].at, clock("2026-12-17T11:42:01.500"));
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_EQ(back.notes[0], "back.csv:4: ms goes back here, from 1469 to 7; placed by its time "
                             "from here on");
}

// Every non-finite reading becomes NaN: nan, -inf, 1e999 (which overflows), -nan(ind) and NaN.
// 1e300 is finite and kept as it is.
TEST(ThcplotLog, NonNumbersAreGapsHugeValuesStayAndAShortLastRowIsLeftOut)
{
    std::string text = std::string(arcHeader) +
                       "1,2026-12-17T11:42:03.001,140,140,111,142,942,1,1,1,1,1\n"
                       "2,2026-12-17T11:42:03.002,nan,140,111,142,942,1,1,1,1,1\n"
                       "3,2026-12-17T11:42:03.003,1e300,140,111,142,942,1,1,1,1,1\n"
                       "4,2026-12-17T11:42:03.004,-inf,140,111,142,942,1,1,1,1,1\n"
                       "5,2026-12-17T11:42:03.005,1e999,140,111,142,942,1,1,1,1,1\n"
                       "6,2026-12-17T11:42:03.006,-nan(ind),NaN,111,142,942,1,1,1,1,1\n"
                       "7,2026-12-17T11:42:03.007,14";
    CutLog log;
    ASSERT_EQ(parseCutLog("odd.csv", text, &log), "");
    ASSERT_EQ(log.samples.size(), 6u) << "the row without its line end is left out";
    EXPECT_EQ(log.samples[0].volts, 140.0);
    EXPECT_TRUE(std::isnan(log.samples[1].volts));
    EXPECT_EQ(log.samples[2].volts, 1e300);
    EXPECT_TRUE(std::isnan(log.samples[3].volts));
    EXPECT_TRUE(std::isnan(log.samples[4].volts));
    EXPECT_TRUE(std::isnan(log.samples[5].volts));
    EXPECT_TRUE(std::isnan(log.samples[5].setpoint));
    ASSERT_EQ(log.notes.size(), 2u);
    // The note about the last row comes first, because the count of non-numbers is only known and
    // reported once all rows are read.
    EXPECT_EQ(log.notes[0], "odd.csv:8: the last row has no line end; left out");
    EXPECT_EQ(log.notes[1],
              "odd.csv:3: 5 value(s) that are no number, the first \"nan\"; drawn as gaps");
}

TEST(ThcplotLog, WallClockTimes)
{
    // From 11:42:03.125 to the next midnight is 12 h 17 min 56.875 s, which is the product on the
    // next line.
    double a = clock("2026-12-17T11:42:03.125"), b = clock("2026-12-18T00:00:00");
    EXPECT_EQ(b - a, ((12 * 60 + 17) * 60 + 56) * 1000.0 + 875);
    // A single fraction digit is allowed here, read as .5 s. The epoch lands on 0, so no time zone
    // is applied.
    EXPECT_EQ(clock("1970-01-01T00:00:01.5"), 1500.0);
    EXPECT_EQ(clock("2024-03-01T00:00:00") - clock("2024-02-29T00:00:00"), 86400000.0);
    EXPECT_EQ(wallClockText(a), "2026-12-17 11:42:03.125");
    EXPECT_EQ(wallClockText(clock("2000-02-29T23:59:59.999")), "2000-02-29 23:59:59.999");
    double ms;
    // Each of these must be rejected in full: seconds missing, hour 24, day 32, a dot with no
    // digits, a zone suffix, a two-digit year, and a trailing space.
    for (const char *bad :
         {"2026-12-17T11:42", "2026-12-17T24:00:00", "2026-12-32T00:00:00", "2026-12-17T11:42:03.",
          "2026-12-17T11:42:03Z", "26-12-17T11:42:03", "2026-12-17T11:42:03.125 "})
        EXPECT_FALSE(wallClockMs(bad, &ms)) << bad;
}

TEST(ThcplotLog, CsvFields)
{
    std::vector<std::string> f;
    // Quoted fields may hold commas and doubled quotes, and the two trailing commas make two empty
    // fields, five in all.
    ASSERT_TRUE(splitCsv("a,\"b,c\",\"say \"\"hi\"\"\",,", &f));
    EXPECT_EQ(f, (std::vector<std::string>{"a", "b,c", "say \"hi\"", "", ""}));
    // A quote left open to the end of the line makes splitCsv fail.
    EXPECT_FALSE(splitCsv("a,\"b", &f));
}
