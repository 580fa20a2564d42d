// The record file and its text form: exact bytes, round trips both ways,
// and clear errors on small broken inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "setcheck.h"
#include "setfile.h"
#include "setkinds.h"
#include "settext.h"
#include "fixtures.h"

using fixtures::designerSet;
using fixtures::plainButton;
using setfile::Record;
using setfile::ScreenSet;

namespace {

// Writes the set and returns the bytes. A failed write marks the test failed with the writer's
// message and still returns, giving back whatever write left in the fresh vector.
std::vector<uint8_t> bytesOf(const ScreenSet &set)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(setfile::write(set, &out, &error)) << error;
    return out;
}

// Expects the read to fail and returns its message, so a test can search the message for the fault
// it should name. If the read succeeds, the test is marked failed and the returned string is
// whatever read left in error.
std::string readError(const std::vector<uint8_t> &bytes)
{
    ScreenSet set;
    std::string error;
    EXPECT_FALSE(setfile::read(bytes.data(), bytes.size(), &set, &error));
    return error;
}

// A small set with what other tools' sets carry: a long string, a kind we do
// not name, a short string in the long form, a 0xCDCD style word and trailing bytes.
ScreenSet foreignSet()
{
    ScreenSet set;
    Record a = plainButton();
    a.function = 34;
    // 300 letters plus CR LF make a 302-byte script. That is over the 254 a single length byte can
    // carry, so the writer has to use the long form.
    a.script = std::string(300, 'x') + "\r\n";
    set.records.push_back(a);
    Record b = plainButton();
    b.kind = 4;
    b.page = 50;
    // In Windows-1252 this caption is 18 bytes (0xF3 is one byte), so a single length byte would
    // do. The wide bit asks for the long form anyway, and a round trip must keep it.
    b.caption = "Configuraci\xF3n THC:";
    b.wideMask = setfile::wideBit(setfile::Field::caption);
    set.records.push_back(b);
    Record c = plainButton();
    c.kind = setfile::kindLabel;
    // 0xCDCD flags, an all-ones function and a 0xFFFF hotkey fill these fields to their widest, so
    // any narrowing on read or write changes the bytes.
    c.flagA = c.flagB = 0xCDCD;
    // 0x81 has no Windows-1252 character and 0x01 is a control byte. The quote and backslash need
    // escapes, so the text form must write this altText as \x81\x01\"\\.
    c.altText = "odd\x81\x01\"\\";
    c.param5 = 0xCDCDCDCD;
    c.function = 0xFFFFFFFFu;
    c.hotkey = 0xFFFF;
    set.records.push_back(c);
    // Ten colour words fill the whole table; 0x202020 is stored little-endian as 20 20 20 00.
    const uint32_t colours[10] = {0x202020, 0x800000, 0xFF0000, 0, 0x2C2C2C,
                                  0xFFFFFF, 0xFFFFFF, 0xC0C0C0, 0, 0xC0C0C0};
    std::copy(colours, colours + 10, set.colours);
    // Bytes after the colour table are carried as they are; the text form shows them as "trailing
    // DEAD00".
    set.trailing = {0xDE, 0xAD, 0x00};
    return set;
}

} // namespace

TEST(ScreensetFormat, WritesFieldsInOrderWithLengthBytes)
{
    // Every field holds a value of its own, so two fields that change
    // places in the list shows in the bytes, whichever two they are.
    Record r = plainButton();
    // Each field gets a value that no other field in the record holds, so a swapped or skipped
    // field moves a recognisable value in the expected bytes.
    r.altText = "Alt";
    r.caption = "Cap";
    r.flagA = 0x11;
    r.flagB = 0x12;
    r.param1 = 0x13;
    r.param4 = 0x14;
    r.param5 = 0x15;
    r.extra = 0x16;
    ScreenSet set;
    set.records.push_back(r);
    set.colours[0] = 0x202020;
    std::vector<uint8_t> b = bytesOf(set);
    const std::vector<uint8_t> expected = {
        1,    0,    0,    0,                                           // count
        32,   0,    0,    0,    8,    0,    0,    0,    1,    0, 0, 0, // function, kind, page
        3,    'A',  'l',  't',                                         // altText
        6,    'N',  'o',  'n',  'e',  '\r', '\n',                      // script
        4,    'N',  'o',  'n',  'e',                                   // image
        0x11, 0,    0,    0,    0x12, 0,    0,    0,                   // flagA, flagB
        3,    'C',  'a',  'p',                                         // caption
        0x13, 0,    0,    0,    7,    0,    0,    0,    0x37, 8, 0, 0, // param1, oemCode, hotkey
        0x14, 0,    0,    0,    0x15, 0,    0,    0,                   // param4, param5
        5,    '%',  '4',  '.',  '4',  'f',                             // format
        0x16, 0,    0,    0,                                           // extra
        0xF2, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF,                // left -14, top -2
        7,    1,    0,    0,    0xDF, 2,    0,    0,                   // right 263, bottom 735
        0x20, 0x20, 0x20, 0,                                           // colours
    };
    // After the first colour come the other nine colour words, 9 × 4 = 36 bytes, which are counted
    // but not compared.
    ASSERT_EQ(b.size(), expected.size() + 36);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + expected.size()), expected);
    // Read back, each value lands in its own field (the text form names them).
    ScreenSet back;
    std::string error;
    ASSERT_TRUE(setfile::read(b.data(), b.size(), &back, &error)) << error;
    // The comparison goes through the text form, which names every field. A value read into the
    // wrong member therefore shows up under a different name.
    EXPECT_EQ(settext::decompile(back), settext::decompile(set));
    // param4 = 0x14 and param5 = 0x15 appear in decimal as 20 and 21, side by side in write order.
    EXPECT_NE(settext::decompile(back).find("param4=20 param5=21"), std::string::npos)
        << settext::decompile(back);
}

TEST(ScreensetFormat, StringLengthsAroundTheLongForm)
{
    // From 255 bytes on a string takes the long form: byte 255 and a 16-bit
    // length, since a length byte of 255 announces it.
    struct Case {
        size_t length;
        std::vector<uint8_t> lengthBytes;
    } cases[] = {
        {0, {0}}, {254, {254}}, {255, {255, 255, 0}}, {256, {255, 0, 1}}, {65535, {255, 255, 255}},
    };
    // Before the caption: the count, three numbers, three empty strings, two numbers.
    const size_t captionAt = 4 + 3 * 4 + 3 * 1 + 2 * 4;
    // All strings but the caption are empty, so each takes a single 0 length byte. captionAt is
    // then 4 + 12 + 3 + 8 = 27.
    for (const Case &c : cases) {
        ScreenSet set;
        set.records.resize(1);
        set.records[0].caption.assign(c.length, 'c');
        std::vector<uint8_t> b = bytesOf(set);
        size_t n = c.lengthBytes.size();
        // Checks that the file reaches past the caption before the slice below, so a short file
        // fails here instead of reading out of range.
        ASSERT_GE(b.size(), captionAt + n + c.length) << c.length;
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + captionAt, b.begin() + captionAt + n),
                  c.lengthBytes)
            << c.length;
        ScreenSet back;
        std::string error;
        ASSERT_TRUE(setfile::read(b.data(), b.size(), &back, &error)) << c.length << ": " << error;
        EXPECT_EQ(back.records[0].caption, set.records[0].caption) << c.length;
        // From 255 bytes on, the long form is forced by the length rather than chosen, so read
        // leaves the wide mask clear. Writing back still gives the same bytes. At 65535 the 16-bit
        // length is FF FF, its largest value.
        EXPECT_EQ(back.records[0].wideMask, 0u) << c.length;
        EXPECT_EQ(bytesOf(back), b) << c.length;
    }
}

TEST(ScreensetFormat, LongStringsUseByte255AndA16BitLength)
{
    ScreenSet set = foreignSet();
    std::vector<uint8_t> b = bytesOf(set);
    // The 302-byte script of the first record follows function, kind, page and altText.
    size_t at = 4 + 12 + 5;
    EXPECT_EQ(b[at], 255);
    // The 16-bit length is little-endian: 0x2E + (0x01 << 8) = 46 + 256 = 302.
    EXPECT_EQ(b[at + 1] | b[at + 2] << 8, 302);
    EXPECT_EQ(b[at + 3], 'x');
    // The second record's caption stays in the long form it came in.
    std::string file(b.begin(), b.end());
    // The caption's raw Windows-1252 bytes are unique in the file, so the three bytes before them
    // must be the long form: 255, then 18 and 0 for a length of 18.
    size_t p = file.find("Configuraci\xF3n THC:");
    ASSERT_NE(p, std::string::npos);
    EXPECT_EQ(b[p - 3], 255);
    EXPECT_EQ(b[p - 2], 18);
    EXPECT_EQ(b[p - 1], 0);
}

TEST(ScreensetFormat, ForeignSetRoundTripsThroughBinaryAndText)
{
    std::vector<uint8_t> original = bytesOf(foreignSet());
    ScreenSet back;
    std::string error;
    ASSERT_TRUE(setfile::read(original.data(), original.size(), &back, &error)) << error;
    EXPECT_EQ(bytesOf(back), original);
    EXPECT_EQ(back.trailing, (std::vector<uint8_t>{0xDE, 0xAD, 0x00}));
    // A kind with no name must come back as its number, not be dropped or remapped.
    EXPECT_EQ(back.records[1].kind, 4u);

    std::string text = settext::decompile(back);
    // The text form is UTF-8, so the Windows-1252 byte 0xF3 appears as ó.
    EXPECT_NE(text.find("Configuración THC:"), std::string::npos);
    EXPECT_NE(text.find("\\x81\\x01\\\"\\\\"), std::string::npos);
    // An unnamed kind is written as its bare number where a kind name would go.
    EXPECT_NE(text.find("\n  4 function=32"), std::string::npos);
    EXPECT_NE(text.find("wide=caption"), std::string::npos);
    EXPECT_NE(text.find("trailing DEAD00"), std::string::npos);
    ScreenSet compiled;
    ASSERT_TRUE(settext::compile(text, &compiled, &error)) << error;
    EXPECT_EQ(bytesOf(compiled), original);
    EXPECT_EQ(settext::decompile(compiled), text);
}

TEST(ScreensetFormat, EveryByteValueSurvivesTheTextForm)
{
    ScreenSet set;
    Record r = plainButton();
    // The caption holds all 256 byte values, NUL included, so strings are taken by length and not
    // ended at a zero byte.
    for (int i = 0; i < 256; ++i)
        r.caption += char(i);
    set.records.push_back(r);
    std::string text = settext::decompile(set);
    ScreenSet back;
    std::string error;
    ASSERT_TRUE(settext::compile(text, &back, &error)) << error;
    EXPECT_EQ(back.records[0].caption, r.caption);
    EXPECT_EQ(bytesOf(back), bytesOf(set));
}

// The text form writes the bytes that are not text as \xHH: the control
// bytes but tab, line feed and carriage return (which have escapes of their
// own), DEL, and the five bytes that Windows-1252 gives no character. Every
// other byte is written as its character. Each case is decompiled in a
// caption between two letters and compiled back to the same bytes.
TEST(ScreensetText, BytesThatAreNoTextAreEscaped)
{
    struct Case {
        unsigned char byte;
        std::string written; // between the quotes of caption="a...b"
    };
    std::vector<Case> cases;
    std::vector<int> noText;
    // Tab, LF and CR are left out here because they have letter escapes of their own, tested
    // further down.
    for (int b = 0x00; b < 0x20; ++b)
        if (b != '\t' && b != '\n' && b != '\r')
            noText.push_back(b);
    // DEL and the five bytes that Windows-1252 leaves without a character.
    for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        noText.push_back(b);
    for (int b : noText) {
        char hex[8];
        // Uppercase with two digits, so for example 0x1B is expected as \x1B.
        snprintf(hex, sizeof hex, "\\x%02X", b);
        cases.push_back({static_cast<unsigned char>(b), hex});
    }
    // Their neighbours that are text, and the escapes of their own.
    cases.insert(cases.end(), {{0x20, " "},
                               {0x7E, "~"},
                               {0x80, "\xE2\x82\xAC"}, // euro sign
                               {0x8E, "\xC5\xBD"},     // Z with caron
                               {0xA0, "\xC2\xA0"},     // no-break space
                               {0xFF, "\xC3\xBF"},     // y with diaeresis
                               {'\t', "\\t"},
                               {'\n', "\\n"},
                               {'\r', "\\r"},
                               {'"', "\\\""},
                               {'\\', "\\\\"}});
    for (const Case &c : cases) {
        ScreenSet set;
        Record r = plainButton();
        // The letters around the byte check both edges of the escape. With 0x81 the text reads
        // \x81b, and since b is a hex digit, compiling must take exactly two digits after \x.
        r.caption = std::string("a") + char(c.byte) + "b";
        set.records.push_back(r);
        std::string text = settext::decompile(set);
        std::string field = "caption=\"a" + c.written + "b\"";
        EXPECT_NE(text.find(field), std::string::npos)
            << "byte " << int(c.byte) << ": no " << field << " in\n"
            << text;
        ScreenSet back;
        std::string error;
        ASSERT_TRUE(settext::compile(text, &back, &error))
            << "byte " << int(c.byte) << ": " << error;
        EXPECT_EQ(back.records[0].caption, r.caption) << "byte " << int(c.byte);
    }
}

TEST(ScreensetFormat, Utf8AndWindows1252)
{
    std::string bytes, error;
    // ó is two bytes in UTF-8 and one (0xF3) in Windows-1252, so the 19 UTF-8 bytes become 18.
    ASSERT_TRUE(settext::utf8ToCp1252("Configuración THC:", &bytes, &error));
    EXPECT_EQ(bytes, "Configuraci\xF3n THC:");
    EXPECT_EQ(bytes.size(), 18u);
    EXPECT_EQ(settext::cp1252ToUtf8(bytes), "Configuración THC:");
    ASSERT_TRUE(settext::utf8ToCp1252("\xE2\x82\xAC", &bytes, &error)); // euro sign
    EXPECT_EQ(bytes, "\x80");
    // An arrow has no Windows-1252 byte; the error names its code point as U+2192.
    EXPECT_FALSE(settext::utf8ToCp1252("\xE2\x86\x92", &bytes, &error)); // arrow: no byte for it
    EXPECT_NE(error.find("U+2192"), std::string::npos);
    // A lead byte with no continuation byte after it is refused, as is the overlong pair below.
    EXPECT_FALSE(settext::utf8ToCp1252("a\xC3", &bytes, &error));    // cut sequence
    EXPECT_FALSE(settext::utf8ToCp1252("\xC0\xAF", &bytes, &error)); // overlong
}

TEST(ScreensetFormat, SmallestRecordIsTheSizeTheCountCheckAssumes)
{
    // A record of empty strings: a smaller minimum would let a huge count
    // reserve memory, a larger one would refuse good files.
    ScreenSet set;
    set.records.resize(2);
    std::vector<uint8_t> b = bytesOf(set);
    // Two minimal records between the 4-byte count and the colour words. A different minRecordSize
    // would make this size check fail.
    EXPECT_EQ(b.size(), 4 + 2 * setfile::minRecordSize + 4 * setfile::colourCount);
    ScreenSet back;
    std::string error;
    EXPECT_TRUE(setfile::read(b.data(), b.size(), &back, &error)) << error;
    // With the count raised to 3, three minimal records cannot fit in bytes sized for two. The
    // reader has to refuse on size alone.
    b[0] = 3;
    EXPECT_NE(readError(b).find("record count 3 cannot fit"), std::string::npos);
}

TEST(ScreensetFormat, EveryTruncationIsAnErrorWithItsOffset)
{
    std::vector<uint8_t> whole = bytesOf(foreignSet());
    // Cutting only the three trailing bytes leaves a valid file, so the loop stops before them.
    size_t end = whole.size() - 3; // the trailing bytes are optional
    for (size_t len = 0; len < end; ++len) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + len);
        ScreenSet set;
        // One record placed in the output beforehand shows whether a failed read wrote into it.
        set.records.resize(1);
        std::string error;
        ASSERT_FALSE(setfile::read(cut.data(), cut.size(), &set, &error)) << len;
        EXPECT_EQ(set.records.size(), 1u) << "output touched at length " << len;
        // rfind at position 0 checks that the message starts with "offset ".
        EXPECT_EQ(error.rfind("offset ", 0), 0u) << error;
    }
}

TEST(ScreensetFormat, BrokenFixturesNameTheFault)
{
    // A one-record file. Its altText length byte sits at offset 4 + 12 = 16.
    std::vector<uint8_t> one = bytesOf([] {
        ScreenSet s;
        s.records.push_back(plainButton());
        return s;
    }());
    auto withByte = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = one;
        b[at] = v;
        return b;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *expected;
    };
    // In the long-length case, byte 255 makes the next two bytes, 'T' (0x54) and 'e' (0x65) of
    // "Text", the length: 0x54 + (0x65 << 8) = 84 + 25856 = 25940.
    const Case cases[] = {
        {"empty", {}, "offset 0: truncated record count (needs 4 bytes, 0 left)"},
        {"count too big",
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
         "offset 0: record count 4294967295 cannot fit in the 6-byte file"},
        {"no records", {1, 0, 0, 0}, "offset 0: record count 1 cannot fit"},
        // altText claims 200 bytes: the error points at its length byte.
        {"string past the end", withByte(16, 200),
         "offset 16: record 1 of 1: truncated altText (length 200,"},
        // altText announces a long form, the 16-bit length swallows the rest.
        {"long length past the end", withByte(16, 255),
         "offset 16: record 1 of 1: truncated altText (length 25940,"},
        {"colour table cut", std::vector<uint8_t>(one.begin(), one.end() - 1),
         "truncated colour table"},
    };
    for (const Case &c : cases) {
        std::string error = readError(c.bytes);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ScreensetFormat, WriteRefusesOverlongStrings)
{
    ScreenSet set;
    Record r = plainButton();
    // 70000 bytes is more than the 65535 a 16-bit length can hold, even in the long form.
    r.script.assign(70000, 'x');
    set.records.push_back(r);
    // Pre-filled output shows that a refused write leaves it as it was.
    std::vector<uint8_t> out = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(setfile::write(set, &out, &error));
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    // The message counts records from 1 and names the field that is too long.
    EXPECT_NE(error.find("record 1: script"), std::string::npos) << error;
}

TEST(ScreensetText, DefaultsFollowTheRecordStyle)
{
    // Each record gives only some fields; the checks below see what compile fills in for the rest,
    // and every record takes its page from the page line above it.
    const char *text = "page 6\n"
                       "  led function=56 oemCode=11 hotkey=0xFFFFFFFF rect=1,2,3,4 flagB=1\n"
                       "  dro function=12 oemCode=3 rect=1,2,3,4 flagB=1 format=\"%3.1f\"\n"
                       "  label function=-1 hotkey=65535 rect=0,0,9,9 altText=\"Step\" caption=\"  "
                       "Step\" flagB=1\n"
                       "  toolpath function=0 rect=1,2,3,4\n"
                       "colours 0 0 0 0 0 0 0 0 0 0\n";
    ScreenSet set;
    std::string error;
    ASSERT_TRUE(settext::compile(text, &set, &error)) << error;
    ASSERT_EQ(set.records.size(), 4u);
    const Record &led = set.records[0];
    EXPECT_EQ(led.altText, "None");
    EXPECT_EQ(led.caption, "None"); // style 1 with a -1 hotkey
    EXPECT_EQ(led.format, "%+.4f");
    EXPECT_EQ(led.script, "None\r\n");
    EXPECT_EQ(led.image, "None");
    EXPECT_EQ(set.records[1].caption, "Label");
    // function=-1 in the text is stored as the 32-bit all-ones value.
    EXPECT_EQ(set.records[2].function, 0xFFFFFFFFu);
    EXPECT_EQ(set.records[2].hotkey, 0xFFFFu);
    EXPECT_EQ(set.records[3].altText, "Text");
    EXPECT_EQ(set.records[3].format, "%4.4f");
    EXPECT_EQ(set.records[3].page, 6u);
}

TEST(ScreensetText, EveryKindSurvivesTheTextForm)
{
    ScreenSet set;
    for (const setfile::KindInfo &k : setfile::kindInfos) {
        Record r = plainButton();
        r.kind = k.number;
        set.records.push_back(r);
    }
    Record unknown = plainButton();
    unknown.kind = 0;
    set.records.push_back(unknown);
    std::string text = settext::decompile(set), error;
    ScreenSet back;
    ASSERT_TRUE(settext::compile(text, &back, &error)) << error;
    ASSERT_EQ(back.records.size(), set.records.size());
    for (size_t i = 0; i < set.records.size(); ++i)
        EXPECT_EQ(back.records[i].kind, set.records[i].kind) << text;
}

TEST(ScreensetText, SourceErrorsNameTheLine)
{
    const std::string head = "# a set\npage 1\n";
    const std::string tail = "colours 0 0 0 0 0 0 0 0 0 0\n";
    struct Case {
        std::string text;
        const char *expected;
    };
    // 0x100000000 is one past the largest 32-bit value. "\x4" has one hex digit before the quote,
    // and a raw 0xFF byte is not UTF-8.
    const Case cases[] = {
        {"  button function=32 rect=0,0,1,1\n" + tail, "line 1: record before the first page line"},
        {head + "  button function=32\n" + tail, "line 3: record has no rect"},
        {head + "  button fnction=32 rect=0,0,1,1\n" + tail, "line 3: unknown field 'fnction'"},
        {head + "  button rect=0,0,1,1 rect=0,0,1,1\n" + tail, "line 3: field 'rect' given twice"},
        {head + "  button rect=0,0,1\n" + tail, "line 3: rect needs four numbers"},
        {head + "  button rect=0,0,1,1 oemCode=12x\n" + tail,
         "line 3: expected a number, got '12x'"},
        {head + "  button rect=0,0,1,1 oemCode=0x100000000\n" + tail,
         "line 3: number out of range"},
        {head + "  button rect=0,0,1,1 caption=\"a\\qb\"\n" + tail, "line 3: unknown escape \\q"},
        {head + "  button rect=0,0,1,1 caption=\"open\n" + tail, "line 3: unterminated string"},
        {head + "  button rect=0,0,1,1 caption=\"\\x4\"\n" + tail,
         "line 3: \\x needs two hex digits"},
        {head + "  button rect=0,0,1,1 caption=\"\xE2\x86\x92\"\n" + tail,
         "line 3: character U+2192 has no Windows-1252 byte"},
        {head + "  button rect=0,0,1,1 caption=\"\xFF\"\n" + tail, "line 3: invalid UTF-8"},
        {head + "  button rect=0,0,1,1 flagB=0xCDCD\n" + tail,
         "line 3: altText must be given when flagB is not 0 or 1"},
        {head + "  widget rect=0,0,1,1\n" + tail,
         "line 3: unknown record kind or keyword 'widget'"},
        {head + "  button rect=0,0,1,1 wide=title\n" + tail,
         "line 3: wide names an unknown string field 'title'"},
        {head + "colours 1 2 3\n", "line 3: colours needs ten values"},
        {head + tail + tail, "line 4: colours given twice"},
        {head + tail + "trailing ABC\n", "line 4: trailing needs hex byte pairs"},
        {head + "  button rect=0,0,1,1\n", "line 3: no colours line"},
    };
    for (const Case &c : cases) {
        ScreenSet set;
        // Two records placed beforehand reveal any write to the output by a failed compile.
        set.records.resize(2);
        std::string error;
        EXPECT_FALSE(settext::compile(c.text, &set, &error)) << c.text;
        EXPECT_EQ(set.records.size(), 2u) << "output touched: " << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "got: " << error << "\nfor: " << c.text;
    }
}

TEST(ScreensetCheck, DroFormats)
{
    using setcheck::FormatUse;
    struct Case {
        const char *format;
        FormatUse use;
    };
    const Case cases[] = {
        {"%4.0f", FormatUse::number},
        {"%+.4f", FormatUse::number},
        {"%+3.f", FormatUse::number},
        {"%.0f", FormatUse::number},
        {"SDTL50H200%3.0f", FormatUse::number},
        {"SDTL10H250%3.0f", FormatUse::number},
        {"%4.4f mm", FormatUse::number},
        {"100%% %3.0f", FormatUse::number},
        // Integer conversions: on every set the host's designer writes.
        {"%X", FormatUse::number},
        {"%8X", FormatUse::number},
        {"%d", FormatUse::number},
        {"%04x", FormatUse::number},
        {"%lf", FormatUse::number},
        {"%I64d", FormatUse::number},
        // Shows something, breaks nothing: a note at most.
        {"", FormatUse::oddNumber},
        {"mm", FormatUse::oddNumber},
        {"%4.0f%4.0f", FormatUse::oddNumber},
        {"%*f", FormatUse::oddNumber},
        {"SDTL200H50%3.0f", FormatUse::oddNumber},
        {"SDTL50%3.0f", FormatUse::number},
        // Would read memory the host never passed, or is no conversion at all.
        {"%s", FormatUse::unsafe},
        {"%4.0f %s", FormatUse::unsafe},
        {"%n", FormatUse::unsafe},
        {"%", FormatUse::unsafe},
        {"%4.", FormatUse::unsafe},
        {"%4.0k", FormatUse::unsafe},
        {"SDTL50H200%s", FormatUse::unsafe},
    };
    for (const Case &c : cases) {
        std::string why;
        EXPECT_EQ(int(setcheck::droFormatUse(c.format, &why)), int(c.use))
            << c.format << ": " << why;
        // validDroFormat accepts exactly the formats that droFormatUse does not rate unsafe, odd
        // ones included.
        EXPECT_EQ(setcheck::validDroFormat(c.format), c.use != FormatUse::unsafe) << c.format;
    }
}

TEST(ScreensetCheck, WhatCountsAsNone)
{
    struct Case {
        const char *text;
        bool none;
    };
    const Case cases[] = {
        {"", true},        {"None", true},          {"None\r\n", true}, {"none", false},
        {"None\n", false}, {"None\r", false},       {" None", false},   {"None ", false},
        {"Text", false},   {"None\r\nNone", false},
    };
    // Only the exact texts "", "None" and "None\r\n" count. Case, spacing, other line ends or more
    // text all count as content.
    for (const Case &c : cases)
        EXPECT_EQ(setfile::isNone(c.text), c.none) << '"' << c.text << '"';
}

namespace {

// Keeps the texts of the findings whose error flag matches, in the order check gives them.
std::vector<std::string> findings(const ScreenSet &set, bool errors)
{
    std::vector<std::string> out;
    for (const setcheck::Finding &f : setcheck::check(set))
        if (f.error == errors)
            out.push_back(f.text);
    return out;
}

} // namespace

TEST(ScreensetCheck, PassesWhatTheHostsDesignerWrites)
{
    ScreenSet set = designerSet();
    // The designer's own conventions must raise neither errors nor notes.
    EXPECT_EQ(findings(set, true), std::vector<std::string>{});
    EXPECT_EQ(findings(set, false), std::vector<std::string>{});
}

TEST(ScreensetCheck, ErrorsOnlyForWhatBreaksTheHost)
{
    ScreenSet set;
    Record inverted = plainButton();
    // After the swap, left is 263 and right is -14.
    std::swap(inverted.left, inverted.right);
    Record noCode = plainButton();
    noCode.oemCode = 0;
    Record noScript = plainButton();
    noScript.function = 34;
    Record lfScript = plainButton();
    lfScript.function = 34;
    lfScript.script = "DoButton( 24 )\nDoButton( 23 )\r\n";
    Record badDro = plainButton();
    badDro.kind = setfile::kindDro;
    badDro.function = 12;
    badDro.format = "%s";
    Record twoValues = badDro;
    twoValues.format = "%4.0f/%4.0f";
    Record unknownKind = plainButton();
    unknownKind.kind = 5;
    set.records = {plainButton(), inverted, noCode,    noScript,
                   lfScript,      badDro,   twoValues, unknownKind};
    // Colour 4 in the note is index 3, counted from 1. Its top byte is set, so it is no 0x00BBGGRR
    // value.
    set.colours[3] = 0x01000000;
    set.trailing = {1};
    const std::vector<std::string> expectedErrors = {
        "record 6 (page 1, dro): format \"%s\" would break the host: %s reads memory the host does "
        "not pass",
    };
    // Of the eight records, only the %s format is an error; every other oddity is only a note.
    EXPECT_EQ(findings(set, true), expectedErrors);
    const std::vector<std::string> expectedNotes = {
        "record 2 (page 1, button): rectangle is inverted, the control shows nowhere",
        "record 3 (page 1, button): function 32 without an OEM code runs nothing",
        "record 4 (page 1, button): function 34 without a script runs nothing",
        "record 5 (page 1, button): script has line ends of a bare LF; the host's designer writes "
        "CR LF or CR",
        "record 7 (page 1, dro): format \"%4.0f/%4.0f\" reads more than the one value",
        "record 8 (page 1, kind 5): kind unknown to setc, kept as it is",
        "colour 4 is not a 0x00BBGGRR value",
        "1 bytes after the colour table, kept as they are",
    };
    EXPECT_EQ(findings(set, false), expectedNotes);
}

TEST(ScreensetCheck, NoRecordsOrMostlyTrailingBytesIsNoScreenSet)
{
    ScreenSet empty;
    EXPECT_EQ(findings(empty, true),
              std::vector<std::string>{"no control records: not a screen set"});
    ScreenSet padded;
    padded.records.push_back(plainButton());
    // size is the file without trailing bytes: 4 + one record + 40 for the colour table.
    size_t size = bytesOf(padded).size(); // 4 + one record + 40
    // size + 1 trailing bytes make them more than the rest of a file of 2 × size + 1 bytes.
    padded.trailing.assign(size + 1, 0);
    std::vector<std::string> errors = findings(padded, true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::to_string(size + 1) + " of its " + std::to_string(2 * size + 1) +
                             " bytes come after the colour table: not a screen set");
    // Trailing bytes no more than the rest, here exactly size, count as a set with some trailing
    // bytes and give no error.
    padded.trailing.resize(size); // no more after than before: a set with some trailing bytes
    EXPECT_EQ(findings(padded, true), std::vector<std::string>{});
}
