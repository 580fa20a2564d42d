// A kept profile's saved THC values: the reader of its user DROs, on tiny
// texts, broken ones among them, and on the shipped and an older kit's
// profile; and the lines the installer composes from the values, judged by
// the plug-in's own range table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kept_lines.h"
#include "interface_map.h"
#include "kept_profile.h"
#include "saved_dros.h"
#include "value_ranges.h"

namespace {

// Reads in binary mode so a profile's CR LF line ends and any odd bytes reach the reader as the
// file holds them.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One text for the reader, the DRO number asked of it, whether an entry must be found, and the
// value it must then give.
struct DroCase {
    const char *xml;
    int dro;
    bool found;
    double value;
};

TEST(InstallerSavedDros, ReadsOnlyItsOwnEntries)
{
    // Entry OEMDROn is asked for as DRO 1000 + n: OEMDRO6 is DRO 1006, OEMDRO255 is DRO 1255.
    // Blanks around the number or before a tag's '>', an exponent and a leading sign all still
    // read.
    const DroCase cases[] = {
        {"<OEMDRO1>500.</OEMDRO1>", 1001, true, 500.0},
        {"\t\t<OEMDRO0>0.</OEMDRO0>\r\n\t\t<OEMDRO1>0.5</OEMDRO1>\r\n", 1001, true, 0.5},
        {"<OEMDRO6> 191.89189\r\n</OEMDRO6>", 1006, true, 191.89189},
        {"<OEMDRO1 >2.</OEMDRO1\t>", 1001, true, 2.0},
        {"<OEMDRO2>7.6e+003</OEMDRO2>", 1002, true, 7600.0},
        {"<OEMDRO3>-5</OEMDRO3>", 1003, true, -5.0},
        {"<OEMDRO3>+.5</OEMDRO3>", 1003, true, 0.5},
        {"<OEMDRO255>1.</OEMDRO255>", 1255, true, 1.0},
        // Other entries, of the same family or merely alike, are not DRO 1001.
        {"<OEMDRO10>5.</OEMDRO10><OEMDRO11>5.</OEMDRO11>", 1001, false, 0},
        {"<OEMDRO1_0>5.</OEMDRO1_0><OEMDRO01>5.</OEMDRO01><OEMDRO2>5.</OEMDRO2>", 1001, false, 0},
        {"<XOEMDRO1>5.</XOEMDRO1><OEMLED1>1</OEMLED1><oemdro1>5.</oemdro1>", 1001, false, 0},
        {"<OEMDRO1 a=\"1\">5.</OEMDRO1><OEMDRO1/>", 1001, false, 0},
        // The last entry that reads counts.
        {"<OEMDRO1>1.</OEMDRO1><OEMDRO1>2.</OEMDRO1>", 1001, true, 2.0},
        {"<OEMDRO1>1.</OEMDRO1><OEMDRO1>x</OEMDRO1>", 1001, true, 1.0},
        // Markup that only looks like an entry.
        {"<!-- <OEMDRO1>9.</OEMDRO1> --><OEMDRO1>1.</OEMDRO1>", 1001, true, 1.0},
        {"<!-- a > <OEMDRO1>9.</OEMDRO1> -->", 1001, false, 0},
        {"<![CDATA[ a > <OEMDRO1>9.</OEMDRO1>]]>", 1001, false, 0},
        {"<?pi <OEMDRO1>9.</OEMDRO1> ?><!DOCTYPE p><OEMDRO1>1.</OEMDRO1>", 1001, true, 1.0},
        {"<OEMDRO1><OEMDRO1>3.</OEMDRO1>", 1001, true, 3.0},
    };
    for (const DroCase &c : cases) {
        // Seeded with a value no case expects, so a miss that still wrote through the pointer
        // shows up as a changed value.
        double v = -123.0;
        EXPECT_EQ(savedUserDro(c.xml, c.dro, &v), c.found) << c.xml;
        if (c.found)
            EXPECT_DOUBLE_EQ(v, c.value) << c.xml;
        else
            EXPECT_EQ(v, -123.0) << c.xml;
    }
}

TEST(InstallerSavedDros, BrokenEntriesAreNoEntries)
{
    // Texts a plain number parse would partly or loosely take: a comma, an overflowing exponent,
    // inf and nan, hex, a character reference, a trailing letter, and a run of 70 digits that the
    // reader must refuse although it is finite.
    const std::string values[] = {
        "",   "abc", "12,5", "1e999", "inf", "nan",   "0x10", "1..2",
        "1e", ".",   "-",    "5 5",   "5.a", "&#53;", "1e+",  std::string(70, '1')};
    for (const std::string &value : values) {
        std::string xml = "<OEMDRO1>" + value + "</OEMDRO1>";
        double v = 0;
        EXPECT_FALSE(savedUserDro(xml, 1001, &v)) << xml;
    }
    // A closing tag of another DRO, a closing tag missing its '>', no closing tag at all, a blank
    // after "</", and an opening tag left without its '>'.
    const char *broken[] = {"<OEMDRO1>5.</OEMDRO2>", "<OEMDRO1>5.</OEMDRO1", "<OEMDRO1>5.<OEMDRO1>",
                            "<OEMDRO1>5</ OEMDRO1>", "<OEMDRO1 5.</OEMDRO1>"};
    for (const char *xml : broken) {
        double v = 0;
        EXPECT_FALSE(savedUserDro(xml, 1001, &v)) << xml;
    }
    // Text cut off anywhere, each cut copied alone so nothing beyond it is
    // there to read.
    const std::string whole = "<!-- c --><OEMDRO1>500.</OEMDRO1>";
    // Every proper prefix, the empty one included; the whole text is left out because it reads as
    // 500.
    for (size_t n = 0; n < whole.size(); n++) {
        std::string cut = whole.substr(0, n);
        double v = 0;
        EXPECT_FALSE(savedUserDro(cut, 1001, &v)) << cut;
    }
}

// The DROs the plug-in sends, each with the value a profile saves.
std::string describe(const SentDros &d)
{
    // Each DRO becomes "number=value " with %g, so 191.89189 prints as 191.892, or "number=- "
    // when the profile saves none, in the order sentDrosIn lists them.
    std::string s;
    char buf[64];
    for (const SavedDro &dro : d.dros) {
        if (dro.saved)
            snprintf(buf, sizeof buf, "%d=%g ", dro.number, dro.value);
        else
            snprintf(buf, sizeof buf, "%d=- ", dro.number);
        s += buf;
    }
    return s;
}

TEST(InstallerSavedDros, ShippedAndOlderProfiles)
{
    // The shipped profile saves the interface map's values.
    std::string expected;
    // Built the same way describe prints: each user DRO the host sends to the THC, its saved text
    // parsed with strtod and printed with %g, in the interface map's order.
    for (const UserIoRow &row : userIoRows)
        if (row.kind == userDro && row.direction == hostToThc)
            expected += std::to_string(row.number) + "=" + [&] {
                char buf[32];
                snprintf(buf, sizeof buf, "%g", std::strtod(row.saved, nullptr));
                return std::string(buf);
            }() + " ";
    EXPECT_EQ(describe(sentDrosIn(readFile(THC_PROFILE_SOURCE))), expected);
    // The older kit's fixture saves all six DROs, 1006 among them.
    EXPECT_EQ(describe(sentDrosIn(readFile(THC_OLDER_PROFILE))),
              "1001=500 1002=5500 1003=1000 1004=150 1006=191.892 1007=912 ");
}

// A SentDros with the given DROs saved, the rest not.
SentDros saved(std::initializer_list<std::pair<int, double>> values)
{
    // An empty text yields the full DRO list with nothing saved; numbers given that are not in
    // that list are ignored.
    SentDros d = sentDrosIn("");
    for (SavedDro &dro : d.dros)
        for (const auto &v : values)
            if (dro.number == v.first) {
                dro.saved = true;
                dro.value = v.second;
            }
    return d;
}

// Shorter names for the pinned lines, used by the tests below.
const std::string &kButton = kKeptButton;
const std::string &kInRange = kKeptInRange;
const std::string &kUnread = kKeptUnread;
const std::string &kNone = kKeptNone;

TEST(InstallerKeptValues, LinesFromTheSavedValues)
{
    struct Case {
        const char *name;
        SentDros dros;
        std::string text;
    };
    // Worked numbers from the expected lines: 1500.5 V reaches the THC as 1500 V, -0.25 s as -250
    // ms, -5 % as 0 %, and 5500 mm as 2750000 steps at 500 steps per mm. Values inside their
    // ranges, such as 1006 at 191.89189 in the first case, get no line.
    const Case cases[] = {
        {"an older kit's values",
         saved({{1001, 500},
                {1002, 5500},
                {1003, 1000},
                {1004, 150},
                {1006, 191.89189},
                {1007, 912}}),
         kOlderKitValues},
        {"the setpoint and below zero, the rest unsaved",
         saved({{1006, 1500.5}, {1001, -0.25}, {1004, -5}}),
         "[*] DRO 1006 Voltaje 1500.5 V: el THC recibir\xC3\xAD"
         "a 1500 V; por defecto 140 V\n"
         "[*] DRO 1001 Start delay -0.25 s: el THC recibir\xC3\xAD"
         "a -250 ms; por defecto 0.5 s\n"
         "[*] DRO 1004 Vel probe -5 %: el THC recibir\xC3\xAD"
         "a 0 %; por defecto 70 %\n" +
             kButton},
        {"every value at an end of its range",
         saved({{1001, 10}, {1002, 0}, {1003, 100}, {1004, 0}, {1006, 250}, {1007, 100}}),
         kInRange},
        {"one value saved, within range", saved({{1002, 3}}), kInRange},
        {"none saved", saved({}), kNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keptValuesText(c.dros, "Plasma.xml"), c.text) << c.name;
}

// Every row of the plug-in's range table whose setting a DRO carries: that
// DRO is named just past either end of the row's range, and not at the ends.
TEST(InstallerKeptValues, FollowsThePluginsRanges)
{
    // Without this count the test would pass with no checks at all if no range row matched a DRO's
    // setting.
    int rowsWithDro = 0;
    for (const ValueRange &range : valueRanges) {
        // When several rows carry the same setting, the last one found is used.
        const UserIoRow *dro = nullptr;
        for (const UserIoRow &row : userIoRows)
            if (row.kind == userDro && row.direction == hostToThc &&
                std::string(row.setting) == range.var)
                dro = &row;
        if (!dro)
            continue;
        ++rowsWithDro;
        // Checked as a prefix: rfind with position 0 returns 0 only when the text starts with it.
        std::string named = "[*] DRO " + std::to_string(dro->number) + " " + range.name + " ";
        // Half a unit past each end must be named.
        for (double v : {range.low - 0.5, range.high + 0.5}) {
            std::string text = keptValuesText(saved({{dro->number, v}}), "Plasma.xml");
            EXPECT_EQ(text.rfind(named, 0), 0u) << range.name << " " << v << ": " << text;
            // Text shorter than the button line makes substr throw, which the test reports as a
            // failure.
            EXPECT_EQ(text.substr(text.size() - kButton.size()), kButton) << text;
        }
        // The ends themselves count as within range.
        for (double v : {range.low, range.high})
            EXPECT_EQ(keptValuesText(saved({{dro->number, v}}), "Plasma.xml"), kInRange)
                << range.name << " " << v;
    }
    EXPECT_GT(rowsWithDro, 0);
}

TEST(InstallerKeptValues, AProfileNotReadIsOneLine)
{
    struct Case {
        const char *name;
        Result read;
        std::string bytes;
        std::string text;
    };
    // Read once; the size cases pad it, so it must be no larger than keptProfileLimit.
    const std::string older = readFile(THC_OLDER_PROFILE);
    // Padding with spaces to one byte over keptProfileLimit yields the size line; exactly at the
    // limit, the padded text reads like the older profile itself. The "not text" bytes have an
    // explicit length of 13 because the leading NUL would otherwise end the string at once.
    const Case cases[] = {
        {"not opened", failure("Access denied.", 5), "", kUnread + "Access denied.\n"},
        {"too large", success(), older + std::string(keptProfileLimit + 1 - older.size(), ' '),
         kUnread + "tiene m\xC3\xA1s de 4 MB\n"},
        {"as large as may be", success(), older + std::string(keptProfileLimit - older.size(), ' '),
         keptValuesText(sentDrosIn(older), "Plasma.xml")},
        {"empty", success(), "", kNone},
        {"not text", success(), std::string("\x00\xff<\x01>\xfe<OEMDRO", 13), kNone},
        {"another program's XML", success(), "<?xml version=\"1.0\"?>\r\n<html><b>1</b></html>",
         kNone},
        {"values that do not read", success(), "<OEMDRO1>abc</OEMDRO1><OEMDRO2>1,5</OEMDRO2>",
         kNone},
    };
    // A failed read gives the unread line with the failure's message whatever the bytes are; a
    // successful one is judged on its bytes.
    for (const Case &c : cases)
        EXPECT_EQ(keptProfileText(c.read, c.bytes, "Plasma.xml"), c.text) << c.name;
}

} // namespace
