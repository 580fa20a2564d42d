// The device side's checks of what the plug-in sends.
#include <gtest/gtest.h>

#include "protocol.h"

using namespace thcsim;

namespace {

// Nineteen comma-separated fields that parse with no error: fields 1 to 6 are the setpoint, start
// delay, IHS steps and the three step periods, the 1s at fields 7 to 10 and 12 are the five enable
// flags, fields 13 to 16 are the inversion flags, and fields 11 and 19 are reserved and must stay
// 0.
const char *const goodFrame = "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0";

// The one order the device accepts, and each entry's position is the index that acceptCfgLine
// reports for it; only READY and DIR_OUT are INVERTED here, which is why cfgInvReady and cfgInvDir
// later give 1 and the others 0.
const char *const cfgSequence[cfgLineCount] = {
    "CFG:START_IN,NORMAL", "CFG:START_OUT,NORMAL", "CFG:READY,INVERTED", "CFG:DOWN_IN,NORMAL",
    "CFG:UP_IN,NORMAL",    "CFG:PROBE,NORMAL",     "CFG:STEP_IN,NORMAL", "CFG:STEP_OUT,NORMAL",
    "CFG:DIR_IN,NORMAL",   "CFG:DIR_OUT,INVERTED", "CFG:PROBEEN,NORMAL", "CFG:SAVE",
};

} // namespace

TEST(ThcsimFrame, DecodesTheReferenceFrame)
{
    Frame f;
    // An empty string means the frame was accepted; ASSERT stops the test so no field of a
    // rejected frame is read.
    ASSERT_EQ(parseFrame(goodFrame, &f), "");
    EXPECT_EQ(f.setpoint, 140);
    EXPECT_EQ(f.startDelayMs, 500);
    EXPECT_EQ(f.ihsSteps, 3500);
    EXPECT_EQ(f.periodThc, 111);
    EXPECT_EQ(f.periodProbe, 142);
    EXPECT_EQ(f.periodMinThc, 942);
    // The five enable flags are checked as one sum, so this passes with each at 1 as in the frame.
    EXPECT_EQ(f.enableProbe + f.enableArranca + f.enableTransfer + f.enableReturn + f.enableThc, 5);
    EXPECT_EQ(f.invProbe + f.invReady + f.invProbeEn + f.invDir, 0);
    EXPECT_EQ(describeFrame(f), "setpoint 140 V, start delay 500 ms, IHS 3500 steps, step periods "
                                "thc 111 probe 142 min 942, "
                                "enable probe 1 arranca 1 transfer 1 return 1 thc 1, invert probe "
                                "0 ready 0 probeen 0 dir 0");
}

TEST(ThcsimFrame, AcceptsEveryIntegerTheSenderCanPrint)
{
    // Negative IHS, 32-bit extremes, flags held as other integers before
    // the first LED refresh, distinct positions for the inversion flags.
    Frame f;
    // The parser limits no field to a flag's 0 or 1: -1 and 2 pass as enable flags, and the
    // setpoint and IHS steps may be negative, as long as each value fits in 32 bits.
    ASSERT_EQ(parseFrame("-2147483648,0,-750,2147483647,100,14842,2,0,1,0,0,-1,1,0,1,0,0,0,0", &f),
              "");
    EXPECT_EQ(f.setpoint, INT32_MIN);
    EXPECT_EQ(f.ihsSteps, -750);
    EXPECT_EQ(f.periodThc, INT32_MAX);
    EXPECT_EQ(f.enableProbe, 2);
    EXPECT_EQ(f.enableThc, -1);
    EXPECT_EQ(f.invProbe, 1);
    EXPECT_EQ(f.invReady, 0);
    EXPECT_EQ(f.invProbeEn, 1);
    EXPECT_EQ(f.invDir, 0);
}

TEST(ThcsimFrame, RejectsMalformedFramesNamingTheFault)
{
    // Each expectation is only part of the message, so a case pins the field number, its label or
    // the byte offset without fixing the full wording.
    struct Case {
        std::string line;
        const char *expect;
    } cases[] = {
        {"140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0", "18 fields instead of 19"},
        {std::string(goodFrame) + ",0", "20 fields instead of 19"},
        {"140", "1 fields instead of 19"},
        {"140,500,35x0,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0",
         "field 3 (IHS steps) \"35x0\" is not a decimal integer"},
        {"abc", "field 1 (setpoint) \"abc\" is not a decimal integer"},
        {"140,,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "field 2 (start delay) \"\" is empty"},
        {"0140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "has a leading zero"},
        {"+140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "is not a decimal integer"},
        {"-0,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "negative zero"},
        {"-,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "has no digits"},
        {"2147483648,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "out of the 32-bit range"},
        {"99999999999,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "out of the 32-bit range"},
        {"140, 500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0", "field 2"},
        {"140,500,3500,111,142,942,1,1,1,1,1,1,0,0,0,0,0,0,0",
         "field 11 (reserved) is 1, must be 0"},
        {"140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,7",
         "field 19 (reserved) is 7, must be 0"},
        {"140,500,3500,99,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0",
         "field 4 (THC step period) is 99, below"},
        {"140,500,3500,111,142,0,1,1,1,1,0,1,0,0,0,0,0,0,0",
         "field 6 (min THC step period) is 0, below"},
        {std::string(goodFrame) + "\r", "carriage return at byte 51"},
        {std::string("140\x01,500"), "non-printable byte 0x01 at byte 4"},
        {std::string("140,5\xe9"), "non-printable byte 0xe9 at byte 6"},
    };
    for (const Case &c : cases) {
        Frame f;
        std::string err = parseFrame(c.line, &f);
        // A substring check: a message that is empty or says something else both fail here.
        EXPECT_NE(err.find(c.expect), std::string::npos)
            << "line: " << c.line << "\nmessage: " << err;
    }
}

TEST(ThcsimCfg, FullSequenceIsSavedWithItsInversions)
{
    CfgState st;
    // Saved turns true only when the twelfth line, SAVE, closes a complete run; every earlier line
    // leaves it false.
    for (int i = 0; i < cfgLineCount; i++) {
        int index;
        EXPECT_EQ(acceptCfgLine(&st, cfgSequence[i], &index), "") << cfgSequence[i];
        EXPECT_EQ(index, i);
        EXPECT_EQ(st.saved, i == cfgLineCount - 1);
    }
    EXPECT_EQ(cfgInvReady(st), 1);
    EXPECT_EQ(cfgInvDir(st), 1);
    EXPECT_EQ(cfgInvProbe(st), 0);
    EXPECT_EQ(cfgInvProbeEn(st), 0);

    // Frames are checked against what was configured.
    Frame f;
    ASSERT_EQ(parseFrame("140,500,3500,111,142,942,1,1,1,1,0,1,0,1,0,1,0,0,0", &f), "");
    EXPECT_EQ(checkFrameAgainstCfg(f, st), "");
    // Field 13 is 1 while PROBE was NORMAL and field 16 is 0 while DIR_OUT was INVERTED, so both
    // mismatches come back in one message, probe before dir.
    ASSERT_EQ(parseFrame("140,500,3500,111,142,942,1,1,1,1,0,1,1,1,0,0,0,0,0", &f), "");
    EXPECT_EQ(checkFrameAgainstCfg(f, st),
              "probe inversion 1 but configured NORMAL, dir inversion 0 but configured INVERTED");
}

TEST(ThcsimCfg, RejectsBadLines)
{
    struct Case {
        const char *line;
        int index;
        const char *expect;
    } cases[] = {
        {"CFG:START_INN,NORMAL", -1, "unknown configuration item \"START_INN\""},
        {"CFG:", -1, "unknown configuration item \"\""},
        {"CFG:START_IN", 0, "CFG:START_IN has no value"},
        {"CFG:START_IN,normal", 0, "value \"normal\" is neither NORMAL nor INVERTED"},
        {"CFG:START_IN,NORMAL ", 0, "is neither NORMAL nor INVERTED"},
        {"CFG:START_IN,", 0, "value \"\" is neither"},
        {"CFG:SAVE,NORMAL", 11, "CFG:SAVE takes no value"},
        {"cfg:SAVE", -1, "not a configuration line"},
    };
    // A fresh CfgState per case, so each line is judged as if it were the first one sent.
    for (const Case &c : cases) {
        CfgState st;
        int index;
        std::string err = acceptCfgLine(&st, c.line, &index);
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.line << "\nmessage: " << err;
        // The index is -1 when the line names no known item or lacks the exact "CFG:" prefix, and
        // the item's position when only its value is wrong, as with SAVE at 11.
        EXPECT_EQ(index, c.index) << c.line;
        EXPECT_FALSE(st.saved);
    }
}

TEST(ThcsimCfg, OrderIsEnforcedAndStartInStartsOver)
{
    int index;
    // One lost line: one message, and the SAVE that follows saves nothing.
    CfgState st;
    // Skipping DOWN_IN yields one error at UP_IN; the lines after it are taken without complaint,
    // and only the SAVE then reports that nothing was saved.
    for (int i = 0; i < cfgLineCount; i++) {
        if (i == 3)
            continue;
        std::string err = acceptCfgLine(&st, cfgSequence[i], &index);
        if (i == 4)
            EXPECT_EQ(err, "CFG:UP_IN out of order (expected CFG:DOWN_IN)");
        else if (i == 11)
            EXPECT_EQ(err, "CFG:SAVE closes an incomplete sequence; nothing saved");
        else
            EXPECT_EQ(err, "") << cfgSequence[i];
    }
    EXPECT_FALSE(st.saved);

    // A new START_IN (the next connect) clears the broken sequence.
    for (int i = 0; i < cfgLineCount; i++)
        EXPECT_EQ(acceptCfgLine(&st, cfgSequence[i], &index), "");
    EXPECT_TRUE(st.saved);

    // Anything but START_IN after SAVE is out of order.
    EXPECT_EQ(acceptCfgLine(&st, "CFG:READY,NORMAL", &index),
              "CFG:READY out of order (expected CFG:START_IN)");
    EXPECT_FALSE(st.saved);

    // A sequence cut short and restarted is fine from the restart on.
    CfgState cut;
    // Errors are ignored here; the five lines only leave a sequence half done before it starts
    // over.
    for (int i = 0; i < 5; i++)
        acceptCfgLine(&cut, cfgSequence[i], &index);
    for (int i = 0; i < cfgLineCount; i++)
        EXPECT_EQ(acceptCfgLine(&cut, cfgSequence[i], &index), "");
    EXPECT_TRUE(cut.saved);
    EXPECT_EQ(cfgInvReady(cut), 1);
}

TEST(ThcsimLines, AssemblyKeepsCarriageReturnsAndBoundsOverlongLines)
{
    LineAssembler la;
    RxLine l;
    // The input yields four lines: "ABC\r" keeps its carriage return, the lone newline gives an
    // empty line, the 300 y's are cut to maxLineLen with length still 300, then "ok".
    std::string in = "ABC\r\n\n" + std::string(300, 'y') + "\nok\n";
    std::vector<RxLine> lines;
    for (char c : in)
        if (feedByte(&la, c, &l))
            lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "ABC\r");
    EXPECT_FALSE(lines[0].overlong);
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].length, 300u);
    EXPECT_TRUE(lines[2].overlong);
    EXPECT_EQ(lines[2].text, std::string(maxLineLen, 'y'));
    EXPECT_EQ(lines[3].text, "ok");
    EXPECT_EQ(lines[3].length, 2u);

    // 254 bytes is still a line; 255 is not.
    LineAssembler edge;
    // The same assembler takes both lines, so each newline must leave it ready for the next line.
    for (size_t len : {maxLineLen, maxLineLen + 1}) {
        std::string s(len, 'z');
        s += '\n';
        bool got = false;
        for (char c : s)
            got = feedByte(&edge, c, &l);
        ASSERT_TRUE(got);
        EXPECT_EQ(l.overlong, len > maxLineLen);
    }
}

TEST(ThcsimLines, QuoteBytesShowsEveryByte)
{
    // The explicit length of 8 keeps the embedded zero byte; every control or high byte comes out
    // escaped, and the limit form cuts after 3 bytes and appends "...".
    EXPECT_EQ(quoteBytes(std::string("a\r\n\t\\\"\x00\xff", 8)), "a\\r\\n\\t\\\\\\\"\\x00\\xff");
    EXPECT_EQ(quoteBytes("abcdef", 3), "abc...");
}
