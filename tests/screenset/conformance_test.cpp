// The compiled THC screen set against the screens it must carry: counts,
// codes, images, hotkeys, scripts, the THC controls and a clean layout.
// Arguments: the compiled .set file and its text source. Every code, number
// and text compared here is pinned on purpose: the screens as they must be,
// whatever the source or the interface map say.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interface_map.h"
#include "setfile.h"
#include "setkinds.h"
#include "settext.h"

using setfile::Record;
using setfile::ScreenSet;

namespace {

// Paths of the compiled set and of its text source. main fills them before RUN_ALL_TESTS, and
// SetUpTestSuite and the round-trip test read them.
std::string gSetPath, gSourcePath;

// Reads a whole file as raw bytes, in binary mode so no line-ending translation happens. A missing
// or unreadable file gives an empty string and no error, so callers that need content check for
// emptiness themselves.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the set once for the whole suite into static members that every test reads. The parse
// result is checked per test in SetUp, so an unreadable file fails each test with the reader's
// message instead of letting tests run on an empty set.
class Conformance : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. The raw bytes are kept as well as the parsed
    // set, because the layout test and the round-trip test compare against the exact file
    // contents.
    static void SetUpTestSuite()
    {
        bytes = slurp(gSetPath);
        std::string error;
        // The byte pointer stays valid for the call because `bytes` is a static member that
        // outlives it; success or failure is kept in `ok` rather than asserted here.
        ok = setfile::read(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &set,
                           &error);
        // Kept so that each test's SetUp can report why reading failed.
        readError = error;
    }
    // ASSERT inside SetUp stops the test body, so no test dereferences records of a set that
    // failed to parse.
    void SetUp() override { ASSERT_TRUE(ok) << gSetPath << ": " << readError; }

    // Linear scan in record order that returns pointers into `set.records`. The pointers stay
    // valid because no test modifies the set. Several tests index the result ([0], [1], back())
    // and so rely on this file order.
    template <class Pred> static std::vector<const Record *> where(Pred pred)
    {
        std::vector<const Record *> out;
        for (const Record &r : set.records)
            if (pred(r))
                out.push_back(&r);
        return out;
    }
    // Same scan as `where`, keeping only the number of matches.
    template <class Pred> static size_t count(Pred pred) { return where(pred).size(); }
    // The one record on `page` of `kind` whose image ends in `image`.
    static const Record *withImage(uint32_t page, uint32_t kind, const std::string &image)
    {
        // The suffix must match at a path boundary: either the whole image equals `image`, or the
        // character before the suffix is a backslash. For example, "nuevo control\\Ready.png"
        // matches "Ready.png", but "nuevo control\\THC Ready.png" does not, because the character
        // before the suffix is a space.
        auto found = where([&](const Record &r) {
            return r.page == page && r.kind == kind && r.image.size() >= image.size() &&
                   r.image.compare(r.image.size() - image.size(), image.size(), image) == 0 &&
                   (r.image.size() == image.size() ||
                    r.image[r.image.size() - image.size() - 1] == '\\');
        });
        // Null for no match and also for several matches, so a caller's non-null assertion pins
        // uniqueness as well as presence.
        return found.size() == 1 ? found[0] : nullptr;
    }

    // Raw file contents, compared byte for byte by the layout and round-trip tests.
    static std::string bytes;
    // The parsed set that every test queries. It is filled once and never changed afterwards.
    static ScreenSet set;
    static bool ok;
    static std::string readError;
};
// Out-of-class definitions of the fixture's static data members. They are non-inline statics, so
// they need exactly one definition to link.
std::string Conformance::bytes;
ScreenSet Conformance::set;
bool Conformance::ok;
std::string Conformance::readError;

// Short names for the record kinds. Their order here matches the `kinds` array and the per-kind
// columns in RecordsPerPageAndKind.
const uint32_t kDro = setfile::kindDro, kBitmap = setfile::kindBitmap, kLed = setfile::kindLed,
               kLabel = setfile::kindLabel, kButton = setfile::kindButton, kMdi = setfile::kindMdi,
               kList = setfile::kindGcodeList, kPath = setfile::kindToolpath;
// The all-ones value that some records carry in `function`; `what` prints it as "-1".
const uint32_t minus1 = 0xFFFFFFFFu;

// Record style: flagB, or for the 0xCDCD records the style whose texts they carry.
int styleOf(const Record &r)
{
    // flagB values 0 and 1 are the style itself. For any other value, the style is inferred from
    // the format text: "%+.4f" gives style 1 and anything else gives 0. So a flagB 0xCDCD record
    // with format "%4.4f" counts as style 0.
    if (r.flagB == 0 || r.flagB == 1)
        return int(r.flagB);
    return r.format == "%+.4f" ? 1 : 0;
}

// A bitmap at least 256 wide and 768 tall. Page 50's 256x768 panel background is the narrowest
// that qualifies, and page 7's 688x768 one also does. Used to find each page's background and to
// exempt it from the layout checks.
bool isFullBackground(const Record &r)
{
    return r.kind == kBitmap && (r.right - r.left >= 256) && (r.bottom - r.top >= 768);
}

// Builds the exact toggle script for a user LED, with CRLF line ends and a tab indent. Tests
// compare scripts byte for byte, so the missing space in "(n,0)" and the space in "(n, 1)" must
// both match the set. For led 1000 it starts "If GetUserLED(1000) Then\r\n".
std::string toggleScript(int led)
{
    std::string n = std::to_string(led);
    return "If GetUserLED(" + n + ") Then\r\n\tSetUserLED(" + n + ",0)\r\nElse\r\n\tSetUserLED(" +
           n + ", 1)\r\nEnd If\r\n";
}

// The nearest record right of `c` on its row (the rectangles share rows) that `pred` accepts.
template <class Pred>
const Record *rightOf(const std::vector<Record> &all, const Record &c, Pred pred)
{
    const Record *best = nullptr;
    for (const Record &r : all) {
        // Candidates must be on the same page, start at or beyond c's right edge (touching
        // counts), and pass `pred`. The record itself is excluded by address, so it must be an
        // element of `all`.
        if (&r == &c || r.page != c.page || r.left < c.right || !pred(r))
            continue;
        // Requires vertical overlap with open bounds: a record whose bottom equals c's top, or
        // whose top equals c's bottom, is not on the row.
        if (r.bottom <= c.top || r.top >= c.bottom)
            continue;
        // The smallest left edge wins. On a tie, the first record in file order stays, because the
        // comparison is strict. If nothing qualifies, the result is null.
        if (!best || r.left < best->left)
            best = &r;
    }
    return best;
}

// Predicate for rightOf and overOrUnder: LED records only.
bool isLed(const Record &r) { return r.kind == kLed; }

// The LED right of a control, on its row.
const Record *ledBeside(const std::vector<Record> &all, const Record &c)
{
    // Because the predicate accepts only LEDs, labels or other records lying between the control
    // and its LED are skipped.
    return rightOf(all, c, isLed);
}

// The nearest record above `c` (below when `below`), sharing columns with it, that `pred` accepts.
template <class Pred>
const Record *overOrUnder(const std::vector<Record> &all, const Record &c, bool below, Pred pred)
{
    const Record *best = nullptr;
    for (const Record &r : all) {
        if (&r == &c || r.page != c.page || !pred(r))
            continue;
        // Requires horizontal overlap with open bounds, so a record that only touches c at a
        // vertical edge does not share a column with it.
        if (r.right <= c.left || r.left >= c.right)
            continue;
        // Looking up, a candidate's bottom must be at or above c's top; looking down, its top must
        // be at or below c's bottom. Touching edges count.
        if (below ? r.top < c.bottom : r.bottom > c.top)
            continue;
        // The nearest candidate is chosen: the greatest bottom when looking up, the smallest top
        // when looking down. For example, labels ending at 100 and 140 above a DRO at top 150 give
        // the one ending at 140.
        if (!best || (below ? r.top < best->top : r.bottom > best->bottom))
            best = &r;
    }
    return best;
}

// Accepts every record, so rightOf and overOrUnder return the immediate neighbour whatever its
// kind.
bool anyRecord(const Record &) { return true; }
bool isLabel(const Record &r) { return r.kind == kLabel; }

// "dro 12/1000 %4.0f", "led 56/85", "label Step", "button 32/171 Tab MPG\cycle jog step.png": what a
// record is, in one comparable line.
// Without `withImage` a button's image is left out, for those whose image the screens leave free.
std::string what(const Record *r, bool withImage = true)
{
    // A failed lookup prints as "nothing", so chained checks report a readable mismatch instead of
    // dereferencing null.
    if (!r)
        return "nothing";
    // kindName may give null for an unknown kind, which prints as "?".
    const char *name = setfile::kindName(r->kind);
    std::string out = std::string(name ? name : "?") + " ";
    // A label is identified by its caption alone, keeping any leading spaces, as in "label  =".
    if (r->kind == kLabel)
        return out + r->caption;
    // Every other kind shows function and code, for example "led 56/85", with "-1" for the
    // all-ones function.
    out += (r->function == minus1 ? std::string("-1") : std::to_string(r->function)) + "/" +
           std::to_string(r->oemCode);
    if (r->kind == kDro)
        out += " " + r->format;
    if ((r->kind == kButton || r->kind == kBitmap) && withImage) {
        std::string image = r->image;
        // Drops the 14-character "nuevo control\\" prefix, so "nuevo control\\Diagnostics\\Ref
        // X.png" prints as "Diagnostics\\Ref X.png". Other folders, such as "Buttons 2\\", stay in
        // full.
        if (image.compare(0, 14, "nuevo control\\") == 0)
            image = image.substr(14);
        out += " " + image;
    }
    // The hotkey is appended even when the image is left out, so "button 32/110 ... key 116" can
    // only match a record with that hotkey.
    if ((r->kind == kButton || r->kind == kBitmap) && r->hotkey)
        out += " key " + std::to_string(r->hotkey);
    return out;
}
} // namespace

TEST_F(Conformance, FileLayoutAndColours)
{
    // Pinned here on purpose, once: the other tests read the count from the set.
    EXPECT_EQ(set.records.size(), 514u);
    // No unparsed bytes may follow the last record.
    EXPECT_TRUE(set.trailing.empty());
    // Pins the total file size; together with the round-trip test, any change to any record's
    // length shows up here.
    EXPECT_EQ(bytes.size(), 51914u);
    // The ten colour entries are compared by index, and a mismatch prints its index.
    const uint32_t colours[10] = {0x202020, 0x800000, 0xFF0000, 0x000000, 0x2C2C2C,
                                  0xFFFFFF, 0xFFFFFF, 0xC0C0C0, 0x000000, 0xC0C0C0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.colours[i], colours[i]) << i;
    // Short strings only, the longest a script of 164 bytes; the only byte
    // outside ASCII is the ó of "Configuración THC:".
    size_t nonAscii = 0;
    const std::string *longest = nullptr;
    for (const Record &r : set.records) {
        // Every record must have wideMask zero.
        EXPECT_EQ(r.wideMask, 0u);
        // Visits every field index; stringField gives null for fields that are not strings, and
        // those are skipped.
        for (int f = 0; f < setfile::fieldCount; ++f) {
            const std::string *s = setfile::stringField(r, setfile::Field(f));
            if (!s)
                continue;
            // Each string must be shorter than 255 bytes.
            EXPECT_LT(s->size(), 255u);
            // Keeps the first string of the greatest length, which is later checked to be the
            // 164-byte script.
            if (!longest || s->size() > longest->size())
                longest = s;
            // Counts bytes at or above 0x80 across all string fields of all records; the total
            // must be exactly one.
            nonAscii += size_t(std::count_if(s->begin(), s->end(),
                                             [](char c) { return (unsigned char) c >= 0x80; }));
        }
    }
    EXPECT_EQ(nonAscii, 1u);
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(longest->size(), 164u);
    // The longest string must be the script that reads positions with GetABSPosition.
    EXPECT_NE(longest->find("GetABSPosition"), std::string::npos) << *longest;
    // The caption is written with the single byte 0xF3, so this match also fails if the set stored
    // that letter in any multi-byte form.
    auto label = where([](const Record &r) { return r.caption == "Configuraci\xF3n THC:"; });
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0]->page, 7u);
    // 18 is the caption's length in bytes (11 for "Configuraci", 1 for the accented byte, 6 for "n
    // THC:"). The raw file must contain that byte immediately followed by the caption.
    std::string stored = std::string(1, char(18)) + "Configuraci\xF3n THC:";
    EXPECT_NE(bytes.find(stored), std::string::npos);
}

TEST_F(Conformance, SourceAndBinaryRoundTrip)
{
    // Read from the second command-line argument. slurp reports no errors, so an empty result is
    // treated as a missing source file.
    std::string source = slurp(gSourcePath);
    ASSERT_FALSE(source.empty()) << gSourcePath;
    // Turning the parsed set back into text must reproduce the source file exactly, byte for byte.
    EXPECT_EQ(settext::decompile(set), source);
    ScreenSet compiled;
    std::string error;
    // Compiling the source and writing it must give back the original file's bytes, so text and
    // binary each round-trip to the other.
    ASSERT_TRUE(settext::compile(source, &compiled, &error)) << error;
    std::vector<uint8_t> out;
    ASSERT_TRUE(setfile::write(compiled, &out, &error)) << error;
    // Comparing inside EXPECT_TRUE reports only the expression on failure rather than printing
    // both 51914-byte buffers.
    EXPECT_TRUE(std::string(out.begin(), out.end()) == bytes);
}

TEST_F(Conformance, RecordsPerPageAndKind)
{
    // Column order of `perKind` in the table below.
    const uint32_t kinds[8] = {kDro, kBitmap, kLed, kLabel, kButton, kMdi, kList, kPath};
    struct Row {
        uint32_t page;
        size_t perKind[8];
        size_t total;
    };
    // Each page's total and per-kind counts. For page 1, 20+18+10+5+37+0+1+1 = 92. The totals
    // 2+92+49+5+15+16+231+54+50 add up to the 514 records pinned in FileLayoutAndColours, so the
    // pages listed cover the whole set.
    const Row rows[] = {
        {0, {0, 0, 0, 0, 2, 0, 0, 0}, 2},       {1, {20, 18, 10, 5, 37, 0, 1, 1}, 92},
        {2, {11, 1, 5, 2, 28, 1, 0, 1}, 49},    {3, {0, 1, 0, 0, 4, 0, 0, 0}, 5},
        {4, {0, 3, 2, 1, 9, 0, 0, 0}, 15},      {5, {0, 4, 2, 1, 9, 0, 0, 0}, 16},
        {6, {25, 2, 88, 87, 26, 1, 1, 1}, 231}, {7, {6, 16, 13, 2, 17, 0, 0, 0}, 54},
        {50, {4, 1, 16, 16, 13, 0, 0, 0}, 50},
    };
    // Sums the table's own columns, so an edit to one row that breaks the per-kind totals is
    // caught even if that row matches the set.
    size_t perKindTotal[8] = {};
    for (const Row &row : rows) {
        EXPECT_EQ(count([&](const Record &r) { return r.page == row.page; }), row.total)
            << "page " << row.page;
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(
                count([&](const Record &r) { return r.page == row.page && r.kind == kinds[k]; }),
                row.perKind[k])
                << "page " << row.page << " kind " << kinds[k];
            perKindTotal[k] += row.perKind[k];
        }
    }
    // Column sums of the table. For example, DROs are 20+11+25+6+4 = 66.
    const size_t expectedKinds[8] = {66, 46, 136, 114, 145, 2, 2, 3};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(perKindTotal[k], expectedKinds[k]);
}

TEST_F(Conformance, RecordStyles)
{
    // 289 + 225 = 514, so every record is counted in one of the two styles.
    EXPECT_EQ(count([](const Record &r) { return styleOf(r) == 0; }), 289u);
    EXPECT_EQ(count([](const Record &r) { return styleOf(r) == 1; }), 225u);
    // Style-1 records per page: 1+1+192+1+30 = 225. Pages left out of the map must have none.
    const std::map<uint32_t, size_t> style1PerPage = {{1, 1}, {2, 1}, {6, 192}, {7, 1}, {50, 30}};
    for (uint32_t page : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 50u}) {
        auto it = style1PerPage.find(page);
        EXPECT_EQ(count([&](const Record &r) { return r.page == page && styleOf(r) == 1; }),
                  it == style1PerPage.end() ? 0 : it->second)
            << "page " << page;
    }
    // On pages 1, 2 and 7 the single style-1 record must be an LED.
    for (uint32_t page : {1u, 2u, 7u}) {
        auto one = where([&](const Record &r) { return r.page == page && styleOf(r) == 1; });
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0]->kind, kLed) << "page " << page;
    }
    // The nine records with the 0xCDCD words, and the 96 with 0xCDCDCDCD in param5.
    auto cd = where([](const Record &r) { return r.flagB == 0xCDCD; });
    // Each of these records must also have flagA 0xCDCD and lie on page 6 or 50.
    EXPECT_EQ(cd.size(), 9u);
    for (const Record *r : cd) {
        EXPECT_EQ(r->flagA, 0xCDCDu);
        EXPECT_TRUE(r->page == 6 || r->page == 50);
    }
    // flagA takes no values other than 0 and 0xCDCD anywhere in the set.
    EXPECT_EQ(count([](const Record &r) { return r.flagA != 0 && r.flagA != 0xCDCD; }), 0u);
    auto cdParam =
        where([](const Record &r) { return r.param5 == 0xCDCDCDCDu || r.param5 == 0x05CDCDCDu; });
    EXPECT_EQ(cdParam.size(), 96u);
    for (const Record *r : cdParam) {
        EXPECT_TRUE(r->page == 6 || r->page == 50);
        // Every record with these param5 values must resolve to style 1 through styleOf.
        EXPECT_EQ(styleOf(*r), 1);
    }
    auto odd = where([](const Record &r) { return r.param5 == 0x05CDCDCDu; });
    // Exactly one record carries 0x05CDCDCD, and it must be a label.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0]->kind, kLabel);
}

// Every record's default texts, with the exceptions that are part of the set.
TEST_F(Conformance, DefaultTextsOfTheStyles)
{
    // Indexed so that failure messages can name the record by its 1-based position in the file.
    for (size_t i = 0; i < set.records.size(); ++i) {
        const Record &r = set.records[i];
        int s = styleOf(r);
        // A style-1 record with hotkey 0xFFFF or all-ones expects caption "None"; otherwise its
        // expected caption is "Label".
        bool none = r.hotkey == 0xFFFF || r.hotkey == minus1;
        bool skinned = r.kind == kDro && r.format.compare(0, 3, "SDT") == 0;
        // Default texts by style. Style 0 uses "Text" for both texts and format "%4.4f"; style 1
        // uses altText "None" and format "%+.4f".
        std::string altText = s == 0 ? "Text" : "None";
        std::string caption = s == 0 ? "Text" : none ? "None" : "Label";
        std::string format = s == 0 ? "%4.4f" : "%+.4f";
        // A style-0 toolpath takes the style-1 texts and format instead of its own style's
        // defaults.
        if (r.kind == kPath && s == 0)
            altText = caption = "None", format = "%+.4f";
        if (r.kind == kLabel) {
            caption = r.caption;
            // A label with the all-ones function must be style 1, and its altText must be its
            // caption without leading spaces. So "   Input Signals current State" expects "Input
            // Signals current State".
            if (r.function == minus1) {
                EXPECT_EQ(s, 1) << i;
                altText = r.caption.substr(r.caption.find_first_not_of(' '));
            }
        }
        // Skinned DROs, whose format starts with "SDT", carry the caption "Skinned" whatever their
        // style.
        if (skinned)
            caption = "Skinned";
        // Page 6's background bitmap is the one record with caption " -".
        if (r.kind == kBitmap && r.page == 6 && isFullBackground(r))
            caption = " -";
        // The Ready.png caption bitmap on the THC page is the one bitmap with an empty format;
        // ThcPage checks this as well.
        if (r.kind == kBitmap && r.image == "nuevo control\\Ready.png")
            format = "";
        EXPECT_EQ(r.altText, altText) << "record " << i + 1;
        EXPECT_EQ(r.caption, caption) << "record " << i + 1;
        // DRO formats differ per control and are pinned in the page tests, so they are not
        // compared with the defaults here.
        if (r.kind != kDro) {
            EXPECT_EQ(r.format, format) << "record " << i + 1;
        }
        // Buttons with function 33 or 34, and the run page's THC2 button (function 32, code 123),
        // carry scripts. Every other record must have the script "None\r\n".
        bool scripted = r.kind == kButton && (r.function == 33 || r.function == 34 ||
                                              (r.function == 32 && r.oemCode == 123));
        if (!scripted) {
            EXPECT_EQ(r.script, "None\r\n") << "record " << i + 1;
        }
    }
}

TEST_F(Conformance, FunctionNumbers)
{
    auto buttons = [&](uint32_t fn) {
        return count([&](const Record &r) { return r.kind == kButton && r.function == fn; });
    };
    // Counts of script and coded buttons: 105 coded, 17 script buttons of function 34 and one of
    // function 33.
    EXPECT_EQ(buttons(32), 105u);
    EXPECT_EQ(buttons(34), 17u);
    EXPECT_EQ(buttons(33), 1u);
    // Button functions below 32 are used directly; only these eleven values occur.
    std::set<uint32_t> own;
    for (const Record *r :
         where([](const Record &r) { return r.kind == kButton && r.function < 32; }))
        own.insert(r->function);
    EXPECT_EQ(own, (std::set<uint32_t>{0, 1, 2, 3, 4, 6, 8, 9, 10, 21, 25}));
    // DROs with function 12 carry a code; the other DRO functions must come from the set below.
    EXPECT_EQ(count([](const Record &r) { return r.kind == kDro && r.function == 12; }), 52u);
    std::set<uint32_t> droFns;
    for (const Record *r :
         where([](const Record &r) { return r.kind == kDro && r.function != 12; }))
        droFns.insert(r->function);
    EXPECT_EQ(droFns, (std::set<uint32_t>{0, 1, 2, 3, 13, 14, 16, 18, 21, 28}));
    // 82 LEDs use function 56 (coded), and no LED uses a function above 56.
    EXPECT_EQ(count([](const Record &r) { return r.kind == kLed && r.function == 56; }), 82u);
    EXPECT_EQ(count([](const Record &r) { return r.kind == kLed && r.function > 56; }), 0u);
    for (const Record &r : set.records) {
        if (r.kind == kLabel) {
            EXPECT_TRUE(r.function == minus1 || r.function == 65535 || r.function == 0 ||
                        r.function == 56);
        }
        if (r.kind == kBitmap) {
            EXPECT_EQ(r.function, 0u);
        }
        if (r.kind == kMdi || r.kind == kList) {
            // MDI and G-code-list records use function 65535 on page 6 and 0 on the other pages.
            EXPECT_EQ(r.function, r.page == 6 ? 65535u : 0u);
        }
        if (r.kind == kPath) {
            // Toolpaths use function 0 on page 6 and all-ones elsewhere.
            EXPECT_EQ(r.function, r.page == 6 ? 0u : minus1);
        }
        if (r.kind == kList) {
            // The G-code list has code 13 on page 1 and 10 on the other pages.
            EXPECT_EQ(r.oemCode, r.page == 1 ? 13u : 10u);
        }
        // Only the things whose function names a code carry one.
        bool coded = (r.kind == kButton && r.function == 32) ||
                     (r.kind == kDro && r.function == 12) || (r.kind == kLed && r.function == 56) ||
                     r.kind == kList || (r.kind == kLabel && r.function == 56);
        if (!coded) {
            EXPECT_EQ(r.oemCode, 0u) << r.page << " " << r.kind << " " << r.function;
        }
        if (r.kind == kLabel && r.function == 56) {
            EXPECT_EQ(r.oemCode, 32u);
        }
        if (r.kind != kLed) {
            // param1 and param4 are used only by LEDs; all other kinds must have zero in both.
            EXPECT_EQ(r.param1 | r.param4, 0u);
        }
        if (r.kind != kDro) {
            // `extra` is used only by DROs, and only with the values checked below.
            EXPECT_EQ(r.extra, 0u);
        }
        if (r.kind == kLed) {
            // LED param1 is at most 2, or 844; ThcPage ties 844 to LED 1000.
            EXPECT_TRUE(r.param1 <= 2 || r.param1 == 844);
            EXPECT_LE(r.param4, 1u);
        }
        if (r.kind == kDro) {
            EXPECT_TRUE(r.extra == 0 || r.extra == 1 || r.extra == 4 || r.extra == 8 ||
                        r.extra == 100);
        }
        if (r.kind != kButton) {
            // Only buttons may have a real hotkey; every other record holds 0, 0xFFFF or all-ones.
            EXPECT_TRUE(r.hotkey == 0 || r.hotkey == 0xFFFF || r.hotkey == minus1);
        }
        // Labels and the 0xCDCDCDCD records are exempt. The single 0x05CDCDCD record is a label,
        // so it is already excluded.
        if (r.kind != kLabel && r.param5 != 0xCDCDCDCDu) {
            EXPECT_LE(r.param5, 1u);
        }
    }
    // The two function-56 labels appear in file order, Z first, then A; DiagnosticsPositionBlock
    // pins their code 32.
    auto fn56Labels = where([](const Record &r) { return r.kind == kLabel && r.function == 56; });
    ASSERT_EQ(fn56Labels.size(), 2u);
    EXPECT_EQ(fn56Labels[0]->caption, "Z Pos");
    EXPECT_EQ(fn56Labels[1]->caption, "A Pos");
    // The six param5-256 labels are the single-letter axis letters under the MPG panel's axis
    // lamps.
    auto axisLabels = where([](const Record &r) { return r.kind == kLabel && r.param5 == 256; });
    ASSERT_EQ(axisLabels.size(), 6u);
    for (const Record *r : axisLabels) {
        EXPECT_EQ(r->page, 50u);
        EXPECT_EQ(r->caption.size(), 1u);
    }
}

TEST_F(Conformance, CodeSets)
{
    // The set of oemCodes used by records of one kind and function.
    auto codes = [&](uint32_t kind, uint32_t fn) {
        std::set<uint32_t> out;
        for (const Record *r :
             where([&](const Record &r) { return r.kind == kind && r.function == fn; }))
            out.insert(r->oemCode);
        return out;
    };
    // Takes the set by value, adds every code from `from` to `to` inclusive and returns it, so
    // calls can be nested.
    auto range = [](std::set<uint32_t> s, uint32_t from, uint32_t to) {
        for (uint32_t c = from; c <= to; ++c)
            s.insert(c);
        return s;
    };
    // 33 listed codes, plus 1–7 (7), 302–306 (5), 1007–1011 (5) and 1020–1024 (5), make 55.
    std::set<uint32_t> buttonCodes =
        range(range(range(range({103, 110, 111, 112, 115, 123, 132,  156,  157,  160,  169,
                                 171, 172, 175, 178, 214, 215, 216,  228,  240,  245,  256,
                                 284, 315, 323, 333, 348, 349, 1002, 1003, 1014, 1016, 1017},
                                1, 7),
                          302, 306),
                    1007, 1011),
              1020, 1024);
    // Checks the expected set itself, so a slip in the list or a range shows up separately from a
    // mismatch with the file.
    EXPECT_EQ(buttonCodes.size(), 55u);
    EXPECT_EQ(codes(kButton, 32), buttonCodes);
    // 19 listed codes plus 16–19, 58–62, 83–86, 178–181 and 1000–1004 (4+5+4+4+5) make 41.
    std::set<uint32_t> droCodes =
        range(range(range(range(range({3, 22, 23, 24, 28, 40, 46, 53, 55, 118, 124, 126, 130, 133,
                                       801, 802, 803, 824, 1006},
                                      16, 19),
                                58, 62),
                          83, 86),
                    178, 181),
              1000, 1004);
    EXPECT_EQ(droCodes.size(), 41u);
    EXPECT_EQ(codes(kDro, 12), droCodes);
    // 19 listed codes plus 57–64 (8), 117–128 (12), 137–160 (24), 1000–1003 (4) and 1007–1010 (4)
    // make 71. LED 1005 is listed on its own, and 1004 and 1006 are absent.
    std::set<uint32_t> ledCodes =
        range(range(range(range(range({11, 14, 15, 19, 24, 27, 36, 37, 38, 47, 67, 77, 78, 79, 82,
                                       83, 85, 106, 1005},
                                      57, 64),
                                117, 128),
                          137, 160),
                    1000, 1003),
              1007, 1010);
    EXPECT_EQ(ledCodes.size(), 71u);
    EXPECT_EQ(codes(kLed, 56), ledCodes);
}

TEST_F(Conformance, PageKeysAndHotkeys)
{
    // Which pages carry a button selecting each page.
    const std::map<uint32_t, std::set<uint32_t>> selectors = {
        {1, {1, 2, 3, 4, 5, 6, 7}},
        {2, {1, 2, 3, 4, 5, 7}},
        {3, {3}},
        {4, {1, 5, 6}},
        {5, {1, 4, 6}},
        {6, {0}},
        {7, {1, 2, 3, 4, 5, 7}},
    };
    // For each page code, the pages holding a function-32 button with that code must be exactly
    // the listed set. Code 6 appears only on page 0, and page 6's keys lead to pages 1, 4 and 5.
    for (const auto &[code, pages] : selectors) {
        std::set<uint32_t> found;
        for (const Record *r : where([&](const Record &r) {
                 return r.kind == kButton && r.function == 32 && r.oemCode == code;
             }))
            found.insert(r->page);
        EXPECT_EQ(found, pages) << "code " << code;
    }
    // The bottom-edge page keys.
    for (uint32_t page : {1u, 2u, 3u, 4u, 5u, 7u}) {
        struct Key {
            uint32_t code;
            int32_t left, right;
        };
        // The three bottom-edge keys share top 693 and bottom 735 on every listed page, and each
        // has a fixed horizontal span.
        for (Key k : {Key{1, 22, 263}, Key{2, 263, 403}, Key{7, 403, 565}}) {
            auto keys = where([&](const Record &r) {
                return r.page == page && r.kind == kButton && r.function == 32 &&
                       r.oemCode == k.code && r.left == k.left && r.right == k.right &&
                       r.top == 693 && r.bottom == 735;
            });
            // Page 2 has two code-7 keys at the same rectangle; this is the one overlap that
            // CleanLayout allows.
            EXPECT_EQ(keys.size(), page == 2 && k.code == 7 ? 2u : 1u)
                << "page " << page << " code " << k.code;
        }
    }
    // Page 6's page keys in file order must be codes 4, 5 and 1, so back() is the code-1 key whose
    // rectangle is pinned next.
    auto back = where([](const Record &r) {
        return r.page == 6 && r.kind == kButton && r.function == 32 && r.oemCode <= 7;
    });
    std::vector<uint32_t> backCodes;
    for (const Record *r : back)
        backCodes.push_back(r->oemCode);
    EXPECT_EQ(backCodes, (std::vector<uint32_t>{4, 5, 1}));
    const Record *key6 = back.back();
    EXPECT_EQ(std::vector<int32_t>({key6->left, key6->top, key6->right, key6->bottom}),
              std::vector<int32_t>({601, 701, 842, 743}));

    // Hotkeys of every button.
    for (const Record &r : set.records) {
        if (r.kind != kButton)
            continue;
        uint32_t want = 0;
        // Both spellings are accepted because page 6 uses "torch on" while the other pages use
        // "Torch ON".
        bool torchOn = r.oemCode == 110 && r.function == 32 &&
                       (r.image.find("Torch ON") != std::string::npos ||
                        r.image.find("torch on") != std::string::npos);
        // A page key's hotkey comes from `digitKeys` by its code, so a code-2 key expects 0x832.
        // Codes 3, 4 and 5 expect none, and three keys are exceptions below.
        if (r.function == 32 && r.oemCode >= 1 && r.oemCode <= 7) {
            const uint32_t digitKeys[8] = {0, 0x831, 0x832, 0, 0, 0, 0x836, 0x837};
            want = digitKeys[r.oemCode];
            // The exceptions are page 1's code-1 key, page 7's code-7 key and page 2's second
            // code-7 key (the color background2 one); each expects no hotkey.
            if (r.page == 1 && r.oemCode == 1)
                want = 0;
            if (r.page == 7 && r.oemCode == 7)
                want = 0;
            if (r.page == 2 && r.oemCode == 7 && r.image == "nuevo control\\color background2.png")
                want = 0;
        } else if (torchOn) {
            want = 116;
        } else if (r.function == 0 && (r.page == 6 || r.page == 7)) {
            want = 67;
        } else if (r.page == 1 && r.image == "nuevo control\\REF ALL HOME.png") {
            want = 36;
        }
        EXPECT_EQ(r.hotkey, want) << "page " << r.page << " image " << r.image << " code "
                                  << r.oemCode;
    }
    // Cross-checks the loop's rules from the other side: four buttons in all carry 116, and three
    // code-110 buttons, the torch-off keys, carry none.
    EXPECT_EQ(count([](const Record &r) { return r.kind == kButton && r.hotkey == 116; }), 4u);
    EXPECT_EQ(count([](const Record &r) {
                  return r.kind == kButton && r.oemCode == 110 && r.hotkey == 0;
              }),
              3u);
}

TEST_F(Conformance, Images)
{
    std::set<std::string> distinct;
    std::map<std::string, std::set<std::string>> byFolder;
    std::map<uint32_t, size_t> perKind;
    for (const Record &r : set.records) {
        // "None" marks a record without an image; such records are left out of every count below.
        if (r.image == "None")
            continue;
        ++perKind[r.kind];
        distinct.insert(r.image);
        size_t slash = r.image.find_last_of('\\');
        // A folder is the prefix up to and including the last backslash; images without a
        // backslash go under "".
        byFolder[slash == std::string::npos ? "" : r.image.substr(0, slash + 1)].insert(r.image);
    }
    EXPECT_EQ(distinct.size(), 117u);
    // Counts records with an image, not distinct images: buttons, bitmaps, three DROs and one LED.
    EXPECT_EQ(perKind,
              (std::map<uint32_t, size_t>{{kButton, 132}, {kBitmap, 46}, {kDro, 3}, {kLed, 1}}));
    std::map<std::string, size_t> folderCounts;
    for (const auto &[folder, images] : byFolder)
        folderCounts[folder] = images.size();
    // Seven folders: the three counted next, MillBitmaps, Buttons 2, the bare names, and the LED's
    // folder. The six named hold 75+24+10+3+2+2 = 116 of the 117 images.
    ASSERT_EQ(folderCounts.size(), 7u);
    EXPECT_EQ(folderCounts["nuevo control\\"], 75u);
    EXPECT_EQ(folderCounts["nuevo control\\Diagnostics\\"], 24u);
    EXPECT_EQ(folderCounts["nuevo control\\Tab MPG\\"], 10u);
    EXPECT_EQ(byFolder["MillBitmaps\\"],
              (std::set<std::string>{"MillBitmaps\\G-codes_US.bmp", "MillBitmaps\\M-code_US.bmp",
                                     "MillBitmaps\\G-code-letters_US.bmp"}));
    EXPECT_EQ(byFolder["Buttons 2\\"],
              (std::set<std::string>{"Buttons 2\\DownJog.png", "Buttons 2\\Upjog.png"}));
    EXPECT_EQ(byFolder[""],
              (std::set<std::string>{"Pantallas Sarvel-03.png", "Pantallas Sarvel-04.png"}));
    auto led = where([](const Record &r) { return r.kind == kLed && r.image != "None"; });
    ASSERT_EQ(led.size(), 1u);
    EXPECT_EQ(led[0]->page, 50u);
    EXPECT_EQ(led[0]->oemCode, 83u);
    // The LED's image must be the only image in its folder, which makes that folder the seventh.
    EXPECT_EQ(byFolder[led[0]->image.substr(0, led[0]->image.find_last_of('\\') + 1)].size(), 1u);
    for (const std::string &image : distinct) {
        bool bmp = image.compare(0, 12, "MillBitmaps\\") == 0;
        // Images under MillBitmaps must end in ".bmp"; every other image must end in ".png".
        EXPECT_EQ(image.substr(image.size() - 4), bmp ? ".bmp" : ".png") << image;
    }
}

TEST_F(Conformance, Backgrounds)
{
    struct Bg {
        uint32_t page;
        const char *image;
        int32_t left, top, right, bottom;
    };
    // Backgrounds may run off-screen, such as page 1's from -14 to 1352 or page 7's from -1,-2.
    // CleanLayout exempts them.
    const Bg rows[] = {
        {1, "nuevo control\\BACKGROUND3.png", -14, 0, 1352, 768},
        {2, "Pantallas Sarvel-03.png", 0, 0, 1366, 769},
        {3, "Pantallas Sarvel-04.png", 0, 0, 1366, 768},
        {4, "nuevo control\\BACKGROUND2.png", 0, 0, 1366, 768},
        {5, "nuevo control\\BACKGROUND2.png", 0, 0, 1366, 768},
        {6, "nuevo control\\BACKGROUND2.png", 0, 0, 1366, 768},
        {7, "nuevo control\\BACKGROUND THC.png", -1, -2, 687, 766},
        {50, "nuevo control\\tab background.png", 0, 0, 256, 768},
    };
    for (const Bg &bg : rows) {
        auto found =
            where([&](const Record &r) { return r.page == bg.page && isFullBackground(r); });
        // Each listed page has exactly one full background. Page 0 is absent from the table
        // because it has none.
        ASSERT_EQ(found.size(), 1u) << "page " << bg.page;
        const Record &r = *found[0];
        EXPECT_EQ(r.image, bg.image);
        EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int32_t>({bg.left, bg.top, bg.right, bg.bottom}))
            << "page " << bg.page;
    }
}

// Nothing off-screen but the backgrounds, and no control covering another,
// but for the second page-7 key that the MDI page lays on the first.
TEST_F(Conformance, CleanLayout)
{
    // Every record except full backgrounds, across all pages.
    std::vector<const Record *> controls =
        where([](const Record &r) { return !isFullBackground(r); });
    for (const Record *r : controls) {
        // Each control must lie inside the 1366x768 screen and have positive width and height.
        EXPECT_TRUE(r->left >= 0 && r->top >= 0 && r->right <= 1366 && r->bottom <= 768 &&
                    r->left < r->right && r->top < r->bottom)
            << "page " << r->page << " kind " << r->kind << " at " << r->left << "," << r->top;
    }
    std::vector<std::string> overlaps;
    // Compares every pair of controls once, skipping pairs on different pages.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Record &a = *controls[i];
            const Record &b = *controls[j];
            if (a.page != b.page)
                continue;
            // Strict comparisons, so rectangles that only share an edge do not count as
            // overlapping.
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                overlaps.push_back("page " + std::to_string(a.page) + ": " + a.image + a.caption +
                                   " / " + b.image + b.caption);
        }
    }
    ASSERT_EQ(overlaps.size(), 1u) << overlaps[0];
    EXPECT_EQ(overlaps[0],
              "page 2: nuevo control\\THC tab.pngText / nuevo control\\color background2.pngText");
    // Page 0's keys: 20-pixel buttons at the top left.
    for (const Record *r : where([](const Record &r) { return r.page == 0; })) {
        // Every page-0 record must be a 20x20 button with the same image, at the top edge,
        // starting no further right than x=40.
        EXPECT_EQ(r->image, "nuevo control\\boton vacio.png");
        EXPECT_EQ(r->right - r->left, 20);
        EXPECT_EQ(r->bottom - r->top, 20);
        EXPECT_LE(r->left, 40);
        EXPECT_EQ(r->top, 0);
    }
}

// The THC page: value rows, enables and inversions, the voltage bar.
TEST_F(Conformance, ThcPage)
{
    // A caption bitmap and the DRO that must sit right of it, with that DRO's code and format.
    struct ValueRow {
        const char *caption;
        uint32_t dro;
        const char *format;
    };
    // The start delay in tenths, as the plug-in sends it (0.5 s is its
    // default); the others are whole numbers.
    const ValueRow values[] = {{"VTORCH.png", 1000, "%4.0f"},
                               {"Start delay.png", 1001, "%4.1f"},
                               {"IHS.png", 1002, "%4.0f"},
                               {"Vel THC.png", 1003, "%4.0f"},
                               {"Vel probe.png", 1004, "%4.0f"}};
    // Captions must appear top to bottom in table order; starting below zero lets the first row
    // pass.
    int32_t lastTop = -1;
    for (const ValueRow &v : values) {
        const Record *caption = withImage(7, kBitmap, v.caption);
        ASSERT_NE(caption, nullptr) << v.caption;
        auto dro = where(
            [&](const Record &r) { return r.page == 7 && r.kind == kDro && r.oemCode == v.dro; });
        ASSERT_EQ(dro.size(), 1u) << v.dro;
        EXPECT_EQ(dro[0]->function, 12u);
        EXPECT_EQ(dro[0]->format, v.format);
        // The DRO must start at or right of its caption and overlap it vertically.
        EXPECT_GE(dro[0]->left, caption->right) << "DRO right of its caption";
        EXPECT_LT(dro[0]->top, caption->bottom);
        EXPECT_GT(dro[0]->bottom, caption->top);
        EXPECT_GT(caption->top, lastTop) << "rows top to bottom";
        lastTop = caption->top;
    }
    struct ToggleRow {
        const char *caption;
        int led;
    };
    // The toggle rows pair each caption bitmap with the LED whose state its script flips; LEDs
    // 1004 and 1006 have no toggle.
    const ToggleRow toggles[] = {{"Probe.png", 1000},          {"Arranque.png", 1001},
                                 {"Transfer.png", 1002},       {"Ready.png", 1003},
                                 {"THC1.png", 1005},           {"invertir probe.png", 1007},
                                 {"invertir ready.png", 1008}, {"invertir probe ena.png", 1009},
                                 {"invertir dir.png", 1010}};
    for (const ToggleRow &t : toggles) {
        const Record *caption = withImage(7, kBitmap, t.caption);
        ASSERT_NE(caption, nullptr) << t.caption;
        // The button is found by its exact script, so a change of a single space in the script
        // text loses it.
        auto buttons = where([&](const Record &r) {
            return r.page == 7 && r.kind == kButton && r.function == 34 &&
                   r.script == toggleScript(t.led);
        });
        ASSERT_EQ(buttons.size(), 1u) << t.led;
        const Record &b = *buttons[0];
        EXPECT_EQ(b.image, "nuevo control\\toggle.png");
        EXPECT_GE(b.left, caption->right);
        // Button and caption share a top edge; ledBeside then takes the nearest LED right of the
        // button on its row.
        EXPECT_EQ(b.top, caption->top) << t.caption;
        const Record *led = ledBeside(set.records, b);
        ASSERT_NE(led, nullptr) << t.led;
        EXPECT_EQ(led->function, 56u);
        EXPECT_EQ(led->oemCode, uint32_t(t.led));
        // Only LED 1000's lamp has param1 844; the others have 0.
        EXPECT_EQ(led->param1, t.led == 1000 ? 844u : 0u);
    }
    // The page's only function-34 buttons are the nine toggles above.
    EXPECT_EQ(
        count([](const Record &r) { return r.page == 7 && r.kind == kButton && r.function == 34; }),
        9u);
    // One empty row between "Ready.png" and "THC1.png"; the inversions right of the separator.
    const Record *ready = withImage(7, kBitmap, "Ready.png");
    const Record *transfer = withImage(7, kBitmap, "Transfer.png");
    const Record *thc1 = withImage(7, kBitmap, "THC1.png");
    const Record *separator = withImage(7, kBitmap, "SEPARADOR BACKGROUND.png");
    const Record *invProbe = withImage(7, kBitmap, "invertir probe.png");
    ASSERT_TRUE(ready && transfer && thc1 && separator && invProbe);
    // The gap from Ready to THC1 is twice the gap from Transfer to Ready, leaving one empty row.
    // With rows 40 apart and Transfer at 200, Ready is at 240 and THC1 must be at 320.
    EXPECT_EQ(thc1->top - ready->top, 2 * (ready->top - transfer->top));
    EXPECT_LT(ready->left, separator->left);
    EXPECT_GT(invProbe->left, separator->right);
    EXPECT_EQ(ready->format, "");
    // Run buttons.
    struct RunButton {
        const char *image;
        uint32_t function, code, hotkey;
    };
    // Each run button is found by its full image path under "nuevo control\\", with its function,
    // code and hotkey pinned.
    for (RunButton rb :
         {RunButton{"Diagnostics\\cycle start.png", 0, 0, 67},
          RunButton{"Diagnostics\\feedhold.png", 1, 0, 0},
          RunButton{"Diagnostics\\Stop.png", 3, 0, 0}, RunButton{"RESET.png", 32, 1021, 0},
          RunButton{"Torch ON.png", 32, 110, 116}}) {
        const Record *b = withImage(7, kButton, std::string("nuevo control\\") + rb.image);
        ASSERT_NE(b, nullptr) << rb.image;
        EXPECT_EQ(b->function, rb.function);
        EXPECT_EQ(b->oemCode, rb.code);
        EXPECT_EQ(b->hotkey, rb.hotkey);
    }
    // The cycle-start, feedhold and reset keys must have LEDs with functions 4, 5 and 0 beside
    // them.
    EXPECT_EQ(ledBeside(set.records,
                        *withImage(7, kButton, "nuevo control\\Diagnostics\\cycle start.png"))
                  ->function,
              4u);
    EXPECT_EQ(
        ledBeside(set.records, *withImage(7, kButton, "nuevo control\\Diagnostics\\feedhold.png"))
            ->function,
        5u);
    EXPECT_EQ(ledBeside(set.records, *withImage(7, kButton, "nuevo control\\RESET.png"))->function,
              0u);
    const Record *torch = withImage(7, kButton, "nuevo control\\Torch ON.png");
    // The page's only code-11 LED, a function-56 lamp, must sit at or below the Torch ON key.
    auto bar =
        where([&](const Record &r) { return r.page == 7 && r.kind == kLed && r.oemCode == 11; });
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_GE(bar[0]->top, torch->bottom);
    EXPECT_EQ(bar[0]->function, 56u);
    // Labels and keys.
    auto labels = where([](const Record &r) { return r.page == 7 && r.kind == kLabel; });
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->caption, "Voltaje Arco:");
    // The THC tab key on this page must carry page code 7.
    const Record *key7 = withImage(7, kButton, "nuevo control\\THC tab2.png");
    ASSERT_NE(key7, nullptr);
    EXPECT_EQ(key7->oemCode, 7u);
}

TEST_F(Conformance, SkinnedVoltageBarsAndOverride)
{
    struct Skin {
        uint32_t page, function, code;
        const char *format;
        uint32_t extra;
    };
    // Two code-1006 DRO skins on pages 7 and 1 differ in format and extra; the third is a
    // function-21 DRO on page 1.
    const Skin skins[] = {{7, 12, 1006, "SDTL50H200%3.0f", 100},
                          {1, 12, 1006, "SDTL50H250%3.0f", 0},
                          {1, 21, 0, "SDTL10H250%3.0f", 0}};
    for (const Skin &s : skins) {
        auto found = where([&](const Record &r) {
            return r.page == s.page && r.kind == kDro && r.function == s.function &&
                   r.oemCode == s.code && r.format.compare(0, 3, "SDT") == 0;
        });
        ASSERT_EQ(found.size(), 1u) << s.format;
        const Record &r = *found[0];
        EXPECT_EQ(r.format, s.format);
        EXPECT_EQ(r.extra, s.extra);
        EXPECT_EQ(r.caption, "Skinned");
        EXPECT_EQ(r.image, "nuevo control\\FEED OVER RATE GRAPH.png");
        // The two code-1006 bars are 40 wide and 188 tall.
        if (s.code == 1006) {
            EXPECT_EQ(r.right - r.left, 40);
            EXPECT_EQ(r.bottom - r.top, 188);
            // Under its label.
            auto label = where([&](const Record &l) {
                return l.page == s.page && l.kind == kLabel && l.bottom <= r.top &&
                       l.left <= r.left && l.right >= r.right;
            });
            ASSERT_EQ(label.size(), 1u);
            EXPECT_EQ(label[0]->caption, s.page == 7 ? "Voltaje Arco:" : "Arc Voltage");
        }
    }
    // Exactly these three DROs are skinned in the whole set.
    EXPECT_EQ(
        count([](const Record &r) { return r.kind == kDro && r.format.compare(0, 3, "SDT") == 0; }),
        3u);
    // No DRO anywhere shows code 1007.
    EXPECT_EQ(count([](const Record &r) { return r.kind == kDro && r.oemCode == 1007; }), 0u);
}

// The run page's THC block: its 17 records, between the third and fourth separators.
TEST_F(Conformance, RunPageThcBlock)
{
    // Page 1's four separators; their left edges are sorted so that xs[2] and xs[3] bound the
    // block.
    auto separators = where(
        [](const Record &r) { return r.page == 1 && r.image == "nuevo control\\Separador.png"; });
    ASSERT_EQ(separators.size(), 4u);
    std::vector<int32_t> xs;
    for (const Record *s : separators)
        xs.push_back(s->left);
    std::sort(xs.begin(), xs.end());
    // The +6 excludes the third separator itself, whose left is xs[2]; the fourth separator's
    // right lies past xs[3], so it is excluded too.
    auto block = where([&](const Record &r) {
        return r.page == 1 && !isFullBackground(r) && r.left >= xs[2] + 6 && r.right <= xs[3];
    });
    ASSERT_EQ(block.size(), 17u);
    std::multiset<std::string> got;
    for (const Record *r : block) {
        // Each record becomes one string: its numeric kind, function and code, then a format, an
        // image with hotkey, an image, or a caption, depending on the kind. Kept in a multiset, so
        // duplicates must match in number.
        std::string what = std::to_string(r->kind) + ":" + std::to_string(r->function) + ":" +
                           std::to_string(r->oemCode);
        if (r->kind == kDro)
            what += ":" + r->format;
        if (r->kind == kButton)
            what += ":" + r->image + ":" + std::to_string(r->hotkey);
        if (r->kind == kBitmap)
            what += ":" + r->image;
        if (r->kind == kLabel)
            what += ":" + r->caption;
        got.insert(what);
    }
    const std::multiset<std::string> expected = {
        "6:56:11",
        "8:32:110:nuevo control\\Torch ON.png:116",
        "8:32:110:nuevo control\\Torch OFF.png:0",
        "3:0:0:nuevo control\\VTORCH.png",
        "3:0:0:nuevo control\\Start delay.png",
        "3:0:0:nuevo control\\IHS.png",
        "1:12:1000:%4.0f",
        "1:12:1001:%4.1f", // the start delay in tenths, as on the THC page
        "1:12:1002:%4.0f",
        "1:12:1006:SDTL50H250%3.0f",
        "7:0:0:Arc Voltage",
        "8:34:0:nuevo control\\Probe2.png:0",
        "8:34:0:nuevo control\\transfer2.png:0",
        "8:32:123:nuevo control\\THC2.png:0",
        "6:56:1000",
        "6:56:1003",
        "6:56:24",
    };
    EXPECT_EQ(got, expected);
    struct Toggle {
        const char *image;
        uint32_t function;
        std::string script;
        uint32_t led;
    };
    // THC2 is a function-32 button with code 123, yet it runs LED 1005's toggle script and sits
    // beside LED 24.
    for (const Toggle &t : {Toggle{"Probe2.png", 34, toggleScript(1000), 1000},
                            Toggle{"transfer2.png", 34, toggleScript(1003), 1003},
                            Toggle{"THC2.png", 32, toggleScript(1005), 24}}) {
        const Record *b = withImage(1, kButton, std::string("nuevo control\\") + t.image);
        ASSERT_NE(b, nullptr) << t.image;
        EXPECT_EQ(b->function, t.function);
        EXPECT_EQ(b->script, t.script) << t.image;
        const Record *led = ledBeside(set.records, *b);
        ASSERT_NE(led, nullptr) << t.image;
        EXPECT_EQ(led->oemCode, t.led) << t.image;
    }
    // No run-page control touches LED 1002 or shows DROs 1003/1004.
    EXPECT_EQ(count([](const Record &r) {
                  return r.page == 1 && r.script.find("1002") != std::string::npos;
              }),
              0u);
    EXPECT_EQ(count([](const Record &r) {
                  return r.page == 1 && r.kind == kDro && (r.oemCode == 1003 || r.oemCode == 1004);
              }),
              0u);
}

TEST_F(Conformance, ScriptsAndGcodeLine)
{
    // Exact scripts, including spaces inside the parentheses and CRLF line ends.
    const std::string refAll =
        "DoButton( 24 )\r\nDoButton( 23 )\r\nDoButton( 22 )\r\nDoButton( 25 )\r\n";
    const std::string displayMode =
        "If GetParam(\"Boundry\")=1 Then SetParam(\"Boundry\",0) Else SetParam(\"Boundry\",1)\r\n";
    const std::string teach = "OpenTeachFile(\"MDITeach.tap\")\r\n";
    const std::string store =
        "' Keep the absolute X, Y and Z\r\n"
        "x = GetABSPosition(0)\r\ny = GetABSPosition(1)\r\nz = GetABSPosition(2)\r\n"
        // Into DROs of their own: the THC's voltage, start delay and IHS
        // (1000 to 1002) are not positions.
        "SetUserDRO(1020, x)\r\nSetUserDRO(1021, y)\r\nSetUserDRO(1022, z)\r\n";
    struct Script {
        uint32_t page;
        const char *image;
        uint32_t function;
        std::string script;
        uint32_t hotkey;
    };
    // The same REF ALL HOME image on pages 1 and 2 runs the same script, but only page 1's copy
    // has a hotkey.
    const Script scripts[] = {
        {1, "nuevo control\\REF ALL HOME.png", 34, refAll, 36},
        {2, "nuevo control\\REF ALL HOME.png", 34, refAll, 0},
        {1, "nuevo control\\DISPLAY MODE.png", 34, displayMode, 0},
        {6, "nuevo control\\Diagnostics\\display mode.png", 34, displayMode, 0},
        {2, "None", 33, "G50\r\n", 0},
        {2, "None", 34, teach, 0},
        {2, "None", 34, store, 0},
    };
    // Matched by page, image and exact script; image "None" rows are told apart by their script
    // alone.
    for (const Script &s : scripts) {
        auto found = where([&](const Record &r) {
            return r.page == s.page && r.kind == kButton && r.image == s.image &&
                   r.script == s.script;
        });
        ASSERT_EQ(found.size(), 1u) << s.page << " " << s.image << " " << s.script;
        EXPECT_EQ(found[0]->function, s.function);
        EXPECT_EQ(found[0]->hotkey, s.hotkey);
    }
    // 17 buttons run scripts: the nine THC toggles, two run-page toggles and the six above.
    auto scripted = where([](const Record &r) { return r.kind == kButton && r.function == 34; });
    size_t toggles = 0;
    // A script button counts as a toggle if its script equals any of the nine THC toggle scripts.
    // That gives eleven: the nine on page 7, plus Probe2 and transfer2 on page 1. THC2 is function
    // 32, so it is not among these buttons.
    for (const Record *r : scripted) {
        bool isToggle = false;
        for (int led : {1000, 1001, 1002, 1003, 1005, 1007, 1008, 1009, 1010})
            isToggle |= r->script == toggleScript(led);
        toggles += isToggle;
    }
    EXPECT_EQ(toggles, 11u);
}

// The store-position button keeps the machine's position in DROs that the
// interface map gives to the MDI page alone: pressing it changes nothing the
// plug-in sends to the THC or writes for it.
TEST_F(Conformance, StorePositionTouchesNoThcValue)
{
    // The only button whose script reads positions with GetABSPosition.
    auto store = where([](const Record &r) {
        return r.kind == kButton && r.script.find("GetABSPosition") != std::string::npos;
    });
    ASSERT_EQ(store.size(), 1u);
    const std::string &script = store[0]->script;
    std::vector<int> written;
    // Takes each "SetUserDRO(" in turn. The 11 skips that prefix, and stoi reads the digits up to
    // the comma, so "SetUserDRO(1020, x)" gives 1020.
    for (size_t at = script.find("SetUserDRO("); at != std::string::npos;
         at = script.find("SetUserDRO(", at + 1))
        written.push_back(std::stoi(script.substr(at + 11)));
    ASSERT_EQ(written.size(), 3u) << script;
    for (int dro : written) {
        SCOPED_TRACE(dro);
        int stored = 0;
        // Each DRO the script writes must appear exactly once among the interface map's user-DRO
        // rows, with the stored-position direction.
        for (const UserIoRow &row : userIoRows) {
            if (row.kind != userDro || row.number != dro)
                continue;
            EXPECT_EQ(row.direction, storedPosition) << row.name;
            ++stored;
        }
        EXPECT_EQ(stored, 1) << "named in the map as the stored position";
    }
}

TEST_F(Conformance, RunAndMdiPages)
{
    struct Coded {
        uint32_t page, kind, function, code;
        const char *format;
        const char *image;
    };
    const Coded rows[] = {
        {1, kDro, 0, 0, "%4.4f", "None"},
        {1, kDro, 12, 801, "%4.4f", "None"},
        {1, kDro, 16, 0, "%.0f", "None"},
        {1, kDro, 14, 0, "%.2f", "None"},
        {1, kDro, 12, 55, "%4.2f", "None"},
        {1, kDro, 18, 0, "%4.2f", "None"},
        {1, kDro, 13, 0, "%4.2f", "None"},
        {1, kDro, 12, 58, "%4.2f", "None"},
        {1, kButton, 32, 178, "%4.4f", "nuevo control\\OFFLINE.png"},
        {1, kButton, 32, 1017, "%4.4f", "nuevo control\\GO TO ZERO.png"},
        {1, kButton, 32, 1011, "%4.4f", "nuevo control\\ZERO A.png"},
        {1, kButton, 8, 0, "%4.4f", "nuevo control\\ZERO X.png"},
        {1, kButton, 32, 1002, "%4.4f", "nuevo control\\REWIND.png"},
        {1, kButton, 32, 1014, "%4.4f", "nuevo control\\FEED RESET.png"},
        {2, kDro, 0, 0, "%+4.4f", "None"},
        {2, kDro, 12, 803, "%+4.4f", "None"},
        {2, kDro, 12, 62, "%4.4f", "None"},
        {2, kDro, 12, 118, "%+.1f", "None"},
        {2, kDro, 12, 824, "%2.0f", "None"},
        {2, kDro, 12, 46, "%3.0f", "None"},
        {2, kButton, 32, 1007, "%4.4f", "nuevo control\\Diagnostics\\zero all.png"},
        {2, kButton, 32, 1008, "%4.4f", "nuevo control\\ZERO X.png"},
    };
    // At least one match is required, so duplicate controls with the same code, image and format
    // still pass.
    for (const Coded &c : rows) {
        auto found = where([&](const Record &r) {
            return r.page == c.page && r.kind == c.kind && r.function == c.function &&
                   r.oemCode == c.code && r.image == c.image && r.format == c.format;
        });
        EXPECT_GE(found.size(), 1u) << "page " << c.page << " kind " << c.kind << " fn "
                                    << c.function << " code " << c.code;
    }
    // The MDI page's image-less buttons, their faces drawn by its background.
    std::multiset<uint32_t> bare;
    for (const Record *r : where(
             [](const Record &r) { return r.page == 2 && r.kind == kButton && r.image == "None"; }))
        bare.insert(r->function == 32 ? r->oemCode : 10000 + r->function);
    EXPECT_EQ(bare, (std::multiset<uint32_t>{240, 178, 333, 256, 1020, 103, 1003, 228, 215, 172,
                                             10033, 10034, 10034}));
    // All 13 image-less buttons in the set are on page 2.
    EXPECT_EQ(count([](const Record &r) { return r.kind == kButton && r.image == "None"; }), 13u);
    // Status lines and the run page's host-text labels.
    std::set<uint32_t> errorPages;
    for (const Record *r :
         where([](const Record &r) { return r.kind == kLabel && r.caption == "Error"; }))
        errorPages.insert(r->page);
    EXPECT_EQ(errorPages, (std::set<uint32_t>{1, 2, 4, 5, 6}));
    // On these pages the Error label must start at or right of the STATUS bitmap and begin above
    // its bottom. Page 2's Error label is not tied to a STATUS bitmap here.
    for (uint32_t page : {1u, 4u, 5u, 6u}) {
        const Record *status = withImage(page, kBitmap, "nuevo control\\STATUS.png");
        auto error = where([&](const Record &r) { return r.page == page && r.caption == "Error"; });
        ASSERT_TRUE(status && error.size() == 1) << page;
        EXPECT_EQ(error[0]->left >= status->right, true) << page;
        EXPECT_LT(error[0]->top, status->bottom);
    }
    // The run page must have exactly one label with each of these two captions.
    EXPECT_EQ(count([](const Record &r) {
                  return r.page == 1 && r.kind == kLabel &&
                         (r.caption == "File" || r.caption == "Ticker0");
              }),
              2u);
}

// The diagnostics page, row by row: each control and what stands right of it.
TEST_F(Conformance, DiagnosticsPositionBlock)
{
    // Restricts `where` to page 6; generic, so any predicate lambda can be passed.
    auto onPage6 = [&](auto pred) {
        return where([&](const Record &r) { return r.page == 6 && pred(r); });
    };
    struct Row {
        const char *ref;
        std::vector<std::string> chain;
    };
    // Each chain lists the immediate right-hand neighbours in order: every step calls rightOf with
    // anyRecord from the previous record. A control inserted anywhere in the row therefore breaks
    // the chain. The A row's key is function 25, not a code.
    const Row rows[] = {
        {"button 32/1022 Diagnostics\\Ref X.png",
         {"led 7/0", "label X Pos", "dro 0/0 %+.4f", "label  =", "dro 12/83 %+.4f", "label  -",
          "dro 12/178 %+.4f", "label  -", "dro 12/16 %+.4f"}},
        {"button 32/1023 Diagnostics\\Ref Y.png",
         {"led 8/0", "label Y Pos", "dro 1/0 %+.4f", "label  =", "dro 12/84 %+.4f", "label  -",
          "dro 12/179 %+.4f", "label  -", "dro 12/17 %+.4f"}},
        {"button 32/1024 Diagnostics\\Ref Z.png",
         {"led 9/0", "label Z Pos", "dro 2/0 %+.4f", "label  =", "dro 12/85 %+.4f", "label  -",
          "dro 12/180 %+.4f", "label  -", "dro 12/18 %+.4f"}},
        {"button 25/0 Diagnostics\\Ref A.png",
         {"led 10/0", "label A Pos", "dro 3/0 %+.4f", "label  =", "dro 12/86 %+.4f", "label  -",
          "dro 12/181 %+.4f", "label  -", "dro 12/19 %+.4f"}},
    };
    int32_t lastTop = -1;
    for (const Row &row : rows) {
        // The reference key is found by its full `what` string, image included.
        auto ref = onPage6([&](const Record &r) { return what(&r) == row.ref; });
        ASSERT_EQ(ref.size(), 1u) << row.ref;
        EXPECT_GT(ref[0]->top, lastTop) << "rows X, Y, Z, A top to bottom";
        lastTop = ref[0]->top;
        const Record *at = ref[0];
        for (const std::string &next : row.chain) {
            at = rightOf(set.records, *at, anyRecord);
            ASSERT_EQ(what(at), next) << "in the row of " << row.ref;
        }
    }
    // The axis labels: X and Y of function 65535, Z and A of function 56 with code 32.
    for (const char *axis : {"X Pos", "Y Pos", "Z Pos", "A Pos"}) {
        auto label =
            onPage6([&](const Record &r) { return r.kind == kLabel && r.caption == axis; });
        ASSERT_EQ(label.size(), 1u) << axis;
        // Z and A are function-56 labels with code 32; X and Y use function 65535 with code 0.
        bool late = axis[0] == 'Z' || axis[0] == 'A';
        EXPECT_EQ(label[0]->function, late ? 56u : 65535u) << axis;
        EXPECT_EQ(label[0]->oemCode, late ? 32u : 0u) << axis;
    }
    // The column headings over the four value columns.
    const char *headings[] = {"Current Position", "Machine Coord", "WorkOffset", "G92 Offset"};
    auto xRow = onPage6([](const Record &r) { return r.kind == kLabel && r.caption == "X Pos"; });
    ASSERT_EQ(xRow.size(), 1u);
    const Record *at = xRow[0];
    // Walks from the X Pos label to each DRO in turn, and requires the nearest label above that
    // DRO to be the matching column heading.
    for (const char *heading : headings) {
        at = rightOf(set.records, *at, [](const Record &r) { return r.kind == kDro; });
        ASSERT_NE(at, nullptr) << heading;
        EXPECT_EQ(what(overOrUnder(set.records, *at, false, isLabel)),
                  std::string("label ") + heading);
    }
    auto zeroAll = onPage6(
        [](const Record &r) { return what(&r) == "button 32/1007 Diagnostics\\zero all.png"; });
    ASSERT_EQ(zeroAll.size(), 1u);
    // The zero-all key must sit entirely above the X row.
    EXPECT_LT(zeroAll[0]->bottom, xRow[0]->top);
}

TEST_F(Conformance, DiagnosticsTimingBlock)
{
    struct Row {
        const char *label;
        const char *control;
    };
    const Row rows[] = {
        {"Time in Int.", "dro 12/130 %+.1f"}, {"Blended Spd", "dro 13/0 %.2f"},
        {"Buffer Load %", "dro 12/28 %3.0f"}, {"Queue Depth", "dro 12/22 %+3.f"},
        {"Worst Case", "dro 12/40 %+.6f"},    {"PWM Base", "dro 12/24 %+4.0f"},
        {"Time Scale", "dro 12/23 %+.4f"},    {"Reduced", "led 56/85"},
        {"LookAhead", "dro 12/133 %3.0f"},    {"CPU Speed", "dro 12/53 %+.4f"},
    };
    int32_t lastTop = -1;
    for (const Row &row : rows) {
        auto label = where([&](const Record &r) {
            return r.page == 6 && r.kind == kLabel && r.caption == row.label;
        });
        ASSERT_EQ(label.size(), 1u) << row.label;
        // These labels' altText must repeat the caption.
        EXPECT_EQ(label[0]->altText, row.label);
        EXPECT_GT(label[0]->top, lastTop) << row.label << ": rows top to bottom in this order";
        lastTop = label[0]->top;
        // The record right next to each label, whatever its kind, must be the listed DRO or LED.
        EXPECT_EQ(what(rightOf(set.records, *label[0], anyRecord)), row.control)
            << "right of " << row.label;
    }
}

TEST_F(Conformance, DiagnosticsRunToolAndTorchColumns)
{
    struct Button {
        const char *button;
        const char *beside;
    };
    const std::vector<std::vector<Button>> columns = {
        {{"button 0/0 Diagnostics\\cycle start.png key 67", "led 4/0"},
         {"button 1/0 Diagnostics\\feedhold.png", "led 5/0"},
         {"button 3/0 Diagnostics\\Stop.png", ""},
         {"button 2/0", ""},
         {"button 6/0 Diagnostics\\Edit.png", ""},
         {"button 4/0 Diagnostics\\Single.png", "led 56/82"}},
        {{"button 32/160", ""},
         {"button 34/0 Diagnostics\\display mode.png", ""},
         {"button 32/157", "led 56/47"},
         {"button 32/132", "led 56/27"}},
        {{"button 32/110 Diagnostics\\torch on.png key 116", "led 56/11"},
         {"button 32/110 Diagnostics\\torch off.png", ""},
         {"button 32/103", "led 56/83"},
         {"button 32/4", ""},
         {"button 32/5", ""}},
    };
    // Images as Parts 3.1, 3.2 and 3.4 name them; where they name none, the codes alone.
    auto same = [](const Record &r, const std::string &expected) {
        return what(&r) == expected || what(&r, false) == expected;
    };
    int32_t lastLeft = -1;
    for (const auto &column : columns) {
        // Each column's left edge is taken from its first button, and every later button in that
        // column must share it.
        int32_t lastTop = -1, left = -1;
        for (const Button &b : column) {
            auto found = where([&](const Record &r) { return r.page == 6 && same(r, b.button); });
            ASSERT_EQ(found.size(), 1u) << b.button;
            EXPECT_GT(found[0]->top, lastTop) << b.button << ": top to bottom in this order";
            lastTop = found[0]->top;
            if (left < 0)
                left = found[0]->left;
            EXPECT_EQ(found[0]->left, left) << b.button << ": one column";
            // The nearest record of any kind to the right of the button.
            const Record *led = rightOf(set.records, *found[0], anyRecord);
            // Where the table lists no neighbour, the check passes if the nearest record right of
            // the button is absent, is not an LED, or starts more than 40 pixels past the button.
            if (*b.beside)
                EXPECT_EQ(what(led), b.beside) << "beside " << b.button;
            else
                EXPECT_TRUE(!led || led->kind != kLed || led->left > found[0]->right + 40)
                    << "an LED beside " << b.button;
        }
        // Columns must be found left to right in table order.
        EXPECT_GT(left, lastLeft) << "columns left to right";
        lastLeft = left;
    }
}

namespace {

// One lamp and its caption: "led 56/121" or "led 21/0", and the label right of it.
struct LampRow {
    std::string led;
    std::string label;
};

// Rows in the reading order that DiagnosticsSignalLamps checks: 8 jog, 4 inputs, 3 singles,
// emergency, 18 motor lamps and 3 torch lamps, 37 in all.
std::vector<LampRow> inputSignals()
{
    std::vector<LampRow> rows;
    const char *ejog[] = {"EJogX++", "EJogX--", "EJogY+", "EJogY-",
                          "EJogZ+",  "EJogZ-",  "EJogA+", "EJogA-"};
    for (int i = 0; i < 8; ++i)
        rows.push_back({"led 56/" + std::to_string(121 + i), ejog[i]});
    for (int i = 0; i < 4; ++i)
        rows.push_back({"led " + std::to_string(21 + i) + "/0", "Input " + std::to_string(i + 1)});
    rows.push_back({"led 25/0", "Digitize"});
    rows.push_back({"led 26/0", "Index"});
    rows.push_back({"led 27/0", "LimitOV"});
    rows.push_back({"led 56/19", "Emergency"});
    // Motor m's lamp k is LED 28 + 3(m-1) + k. So M2Home is 28+3+2 = 33, and M6--Limit is 28+15+1
    // = 44.
    for (int motor = 1; motor <= 6; ++motor) {
        const char *ends[] = {"++Limit", "--Limit", "Home"};
        for (int k = 0; k < 3; ++k)
            rows.push_back({"led " + std::to_string(28 + (motor - 1) * 3 + k) + "/0",
                            "M" + std::to_string(motor) + ends[k]});
    }
    rows.push_back({"led 56/36", "Torch On"});
    rows.push_back({"led 56/37", "Torch UP"});
    rows.push_back({"led 56/38", "Torch Down"});
    return rows;
}

// 13 rows: enables on LEDs 46–51, outputs 1–3 on 52–54, outputs 4–6 on coded lamps 77–79, then
// Digitize on 55.
std::vector<LampRow> outputSignals()
{
    std::vector<LampRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({"led " + std::to_string(46 + i) + "/0", "Enable " + std::to_string(i + 1)});
    for (int i = 0; i < 3; ++i)
        rows.push_back({"led " + std::to_string(52 + i) + "/0", "Output " + std::to_string(i + 1)});
    for (int i = 0; i < 3; ++i)
        rows.push_back({"led 56/" + std::to_string(77 + i), "Output " + std::to_string(i + 4)});
    rows.push_back({"led 55/0", "Digitize"});
    return rows;
}

} // namespace

TEST_F(Conformance, DiagnosticsSignalLamps)
{
    struct Block {
        const char *heading;
        std::vector<LampRow> rows;
    };
    // The captions are matched exactly, including the three leading spaces of the input heading.
    const Block blocks[] = {{"   Input Signals current State", inputSignals()},
                            {"Output Signals current State", outputSignals()}};
    for (const Block &block : blocks) {
        auto heading = where([&](const Record &r) {
            return r.page == 6 && r.kind == kLabel && r.caption == block.heading;
        });
        ASSERT_EQ(heading.size(), 1u) << block.heading;
        std::vector<const Record *> lamps;
        for (const LampRow &row : block.rows) {
            auto led = where([&](const Record &r) {
                // LEDs are found by their `what` string, which for LEDs leaves out any image.
                return r.page == 6 && r.kind == kLed && what(&r) == row.led;
            });
            ASSERT_EQ(led.size(), 1u) << row.led;
            EXPECT_EQ(what(rightOf(set.records, *led[0], anyRecord)), "label " + row.label)
                << "right of " << row.led;
            // Each lamp must lie below its heading and within its horizontal span.
            EXPECT_GE(led[0]->top, heading[0]->bottom) << row.led << " under " << block.heading;
            EXPECT_GE(led[0]->left, heading[0]->left) << row.led;
            EXPECT_LE(led[0]->right, heading[0]->right) << row.led;
            lamps.push_back(led[0]);
        }
        // In reading order: row by row, left to right.
        for (size_t i = 1; i < lamps.size(); ++i) {
            bool after = lamps[i]->top > lamps[i - 1]->top || (lamps[i]->top == lamps[i - 1]->top &&
                                                               lamps[i]->left > lamps[i - 1]->left);
            EXPECT_TRUE(after) << block.rows[i].led << " comes after " << block.rows[i - 1].led;
        }
    }
}

TEST_F(Conformance, DiagnosticsPortPins)
{
    auto heading = where([](const Record &r) {
        return r.page == 6 && r.kind == kLabel && r.caption == "Port 1 Pins current State";
    });
    ASSERT_EQ(heading.size(), 1u);
    auto pins = where([](const Record &r) {
        // Page 6's LEDs with codes 137 to 160: 24 pins.
        return r.page == 6 && r.kind == kLed && r.oemCode >= 137 && r.oemCode <= 160;
    });
    ASSERT_EQ(pins.size(), 24u);
    // Sorts by top, then by left, so index i should be pin code 137 + i.
    std::sort(pins.begin(), pins.end(), [](const Record *a, const Record *b) {
        return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    for (size_t i = 0; i < pins.size(); ++i) {
        EXPECT_EQ(pins[i]->oemCode, 137 + i) << "pin " << i << " in reading order";
        EXPECT_EQ(pins[i]->function, 56u);
        // Every pin shares the top of the first pin in its row of twelve (index 0 or 12).
        EXPECT_EQ(pins[i]->top, pins[i < 12 ? 0 : 12]->top) << "two rows of twelve";
        EXPECT_GE(pins[i]->top, heading[0]->bottom);
        EXPECT_LE(pins[i]->right - pins[i]->left, 20) << "small LEDs";
    }
    EXPECT_GT(pins[12]->top, pins[0]->top);
    // The second row starts further down at the same left edge as the first.
    EXPECT_EQ(pins[12]->left, pins[0]->left);
}

// The MPG panel (page 50), top to bottom.
TEST_F(Conformance, MpgPanel)
{
    // Uses EXPECT rather than ASSERT, so a missing record is reported and null returned for the
    // caller to assert. Named what_ so it does not hide the `what` function.
    auto one = [&](const std::string &what_) {
        auto found = where([&](const Record &r) { return r.page == 50 && what(&r) == what_; });
        EXPECT_EQ(found.size(), 1u) << what_;
        return found.size() == 1 ? found[0] : nullptr;
    };
    // Headings, top to bottom, and what stands under each.
    struct Heading {
        const char *label;
        const char *under;
    };
    // Headings in top-to-bottom order. "MPG Mode " keeps its trailing space, and each heading is
    // paired with the nearest record below it.
    const Heading headings[] = {
        {"MPG Mode ", "button 32/302 Tab MPG\\Mode.png"},
        {"MPG FeedRate", "dro 12/126 %4.2f"},
        {"MPG Axis", "button 32/175 Tab MPG\\alta a.png"},
        {"Slow Jog Rate", "dro 12/3 %3.1f"},
        {"Button Jog", "button 32/112 Buttons 2\\DownJog.png"},
    };
    int32_t lastTop = -1;
    for (const Heading &h : headings) {
        const Record *label = one(std::string("label ") + h.label);
        ASSERT_NE(label, nullptr);
        EXPECT_GT(label->top, lastTop) << h.label;
        lastTop = label->top;
        EXPECT_EQ(label->altText, h.label) << "altText repeats the caption";
        // The nearest record of any kind below the heading, sharing columns with it.
        EXPECT_EQ(what(overOrUnder(set.records, *label, true, anyRecord)), h.under)
            << "under " << h.label;
    }
    // Buttons and what stands right of each.
    struct Beside {
        const char *button;
        std::vector<std::string> right;
    };
    // Each entry chains immediate right-hand neighbours, as in the diagnostics rows; the jog-mode
    // key has four lamps in a row.
    const Beside rows[] = {
        {"button 32/302 Tab MPG\\Mode.png", {"button 32/315 Tab MPG\\CALIBRATE.png"}},
        {"button 32/303 Tab MPG\\Velocity Only.png", {"led 56/117"}},
        {"button 32/304 Tab MPG\\step-velocity.png", {"led 56/118"}},
        {"dro 12/124 %+3.0f", {"label %"}},
        {"button 32/305 Tab MPG\\single step.png", {"led 56/119"}},
        {"button 32/306 Tab MPG\\multistep.png", {"led 56/120"}},
        {"button 32/284 Tab MPG\\shuttle mode.png", {"led 56/106"}},
        {"button 32/171 Tab MPG\\cycle jog step.png", {"dro 28/0 %.4f", "label Step"}},
        {"button 32/245 Tab MPG\\jog mode.png",
         {"led 56/58", "led 56/14", "led 56/15", "led 56/57"}},
        {"button 32/112 Buttons 2\\DownJog.png",
         {"button 32/103 JOG ON-OFF.png", "button 32/111 Buttons 2\\Upjog.png"}},
    };
    // Reset, so the button rows are checked top to bottom independently of the headings.
    lastTop = -1;
    for (const Beside &row : rows) {
        const Record *at = one(row.button);
        ASSERT_NE(at, nullptr);
        EXPECT_GT(at->top, lastTop) << row.button << ": top to bottom in this order";
        lastTop = at->top;
        for (const std::string &next : row.right) {
            at = rightOf(set.records, *at, anyRecord);
            ASSERT_EQ(what(at), next) << "in the row of " << row.button;
        }
    }
    // The jog mode labels beneath its LED row, left to right.
    const Record *jogMode = one("button 32/245 Tab MPG\\jog mode.png");
    ASSERT_NE(jogMode, nullptr);
    std::vector<std::string> modeLabels;
    // Labels starting between the jog key's top and 20 pixels below its bottom, right of it,
    // collected in file order.
    for (const Record *l : where([&](const Record &r) {
             return r.page == 50 && r.kind == kLabel && r.top >= jogMode->top &&
                    r.top <= jogMode->bottom + 20 && r.left >= jogMode->right;
         }))
        modeLabels.push_back(l->caption);
    EXPECT_EQ(modeLabels, (std::vector<std::string>{"Cont.", "Step", "MPG"}));
    // The six axis lamps, left to right, each over its letter.
    const Record *axis = one("button 32/175 Tab MPG\\alta a.png");
    ASSERT_NE(axis, nullptr);
    // Six axis lamps, codes 59 to 64, sorted by left edge so each can be paired with a letter from
    // "XYZABC".
    auto lamps = where([&](const Record &r) {
        return r.page == 50 && r.kind == kLed && r.oemCode >= 59 && r.oemCode <= 64;
    });
    ASSERT_EQ(lamps.size(), 6u);
    std::sort(lamps.begin(), lamps.end(),
              [](const Record *a, const Record *b) { return a->left < b->left; });
    const char *letters = "XYZABC";
    for (size_t i = 0; i < lamps.size(); ++i) {
        EXPECT_EQ(lamps[i]->oemCode, 59 + i) << "axis lamp " << i;
        EXPECT_EQ(lamps[i]->top, lamps[0]->top) << "one row";
        EXPECT_GE(lamps[i]->top, axis->bottom) << "under the MPG Axis key";
        // The nearest label below each lamp must be its letter, and it must carry param5 256.
        const Record *letter = overOrUnder(set.records, *lamps[i], true, isLabel);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->caption, std::string(1, letters[i]));
        EXPECT_EQ(letter->param5, 256u);
    }
    // The jog on/off key with its LED, which has a picture of its own.
    const Record *jog = one("button 32/103 JOG ON-OFF.png");
    ASSERT_NE(jog, nullptr);
    // The jog key's LED is found below it rather than beside it, and it is the one LED with an
    // image.
    const Record *jogLed = overOrUnder(set.records, *jog, true, isLed);
    ASSERT_NE(jogLed, nullptr);
    EXPECT_EQ(what(jogLed), "led 56/83");
    EXPECT_NE(jogLed->image, "None");
    // The panel: its background 256 pixels wide, everything on it.
    for (const Record *r : where([](const Record &r) { return r.page == 50; }))
        EXPECT_LE(r->right, 256) << what(r);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest removes its own flags from argv first, so only the two paths may remain; any
    // other count exits with status 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SET SOURCE\n", argv[0]);
        return 2;
    }
    // Set before RUN_ALL_TESTS, because SetUpTestSuite reads these paths when the suite starts.
    gSetPath = argv[1];
    gSourcePath = argv[2];
    return RUN_ALL_TESTS();
}
