// The generator's expansion rules on tiny descriptions: members, family
// order, patches, the placing of single keys and the writer's line form.
#include <gtest/gtest.h>

#include "profile_model.h"

namespace {

// Comma-joins without a leading comma, so an expected list reads as one plain string; for example
// {"1","2"} gives "1,2".
std::string join(const std::vector<std::string> &v)
{
    std::string out;
    for (const std::string &s : v)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

// Like join, but writes each item as "key=value" and keeps the generator's order.
std::string joinItems(const std::vector<Item> &items)
{
    std::string out;
    for (const Item &i : items)
        out += (out.empty() ? "" : ",") + i.key + "=" + i.value;
    return out;
}

TEST(ProfileGen, MemberLists)
{
    const struct {
        const char *list;
        const char *members;
    } good[] = {
        {"X Y Z", "X,Y,Z"},
        {"1-4", "1,2,3,4"},
        {"10-8", "10,9,8"},
        {"0-6 !2 !4", "0,1,3,5,6"},
        {"X Y Z A B C SP", "X,Y,Z,A,B,C,SP"},
    };
    // Names split on single spaces, and "a-b" counts up or down inclusively. A "!n" drops a listed
    // member, so "0-6 !2 !4" gives 0,1,3,5,6.
    for (const auto &c : good) {
        std::vector<std::string> out;
        std::string err;
        ASSERT_TRUE(expandMembers(c.list, out, err)) << c.list << ": " << err;
        EXPECT_EQ(join(out), c.members) << c.list;
    }
    // Each of these must fail with a reason: a half range, a range of letters, dropping a member
    // not in the list, a doubled space, a non-numeric drop, or an empty list.
    for (const char *bad : {"1-", "-3", "a-b", "0-3 !7", "X  Y", "0-3 !x", ""}) {
        std::vector<std::string> out;
        std::string err;
        EXPECT_FALSE(expandMembers(bad, out, err)) << "\"" << bad << "\" accepted";
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST(ProfileGen, FamilyOrderAndRepeatingLastValue)
{
    std::vector<Item> out;
    std::string err;
    // With the flag set, members run outermost and keys inside them, and '#' takes the member's
    // name. A value list shorter than the members repeats its last item, so "12 10" over X Y Z
    // gives 12, 10, 10.
    ASSERT_TRUE(expandFamily({"X Y Z", true, {"Home#", "Home#Pin"}, {"0", "12 10"}}, out, err))
        << err;
    EXPECT_EQ(joinItems(out), "HomeX=0,HomeXPin=12,HomeY=0,HomeYPin=10,HomeZ=0,HomeZPin=10");
    out.clear();
    // With the flag clear, keys run outermost: XMax and YMax, then XMin and YMin, each single
    // value repeated.
    ASSERT_TRUE(expandFamily({"X Y", false, {"#Max", "#Min"}, {"1300. 2250.", "0."}}, out, err))
        << err;
    EXPECT_EQ(joinItems(out), "XMax=1300.,YMax=2250.,XMin=0.,YMin=0.");

    const Family bad[] = {
        {"X Y", false, {"#Max"}, {"1 2 3"}}, // more values than members
        {"X Y", false, {"#Max"}, {nullptr}}, // no values
        {"X Y", false, {"#Max"}, {"1  2"}},  // empty item
        {"X Y", false, {}, {}},              // no keys
    };
    for (const Family &f : bad) {
        out.clear();
        err.clear();
        EXPECT_FALSE(expandFamily(f, out, err)) << joinItems(out);
        EXPECT_FALSE(err.empty());
    }
}

// A small profile: singles around one family, patches, one extra section;
// a value with every markup character, and one already looking escaped.
struct Tiny {
    std::vector<Entry> singles{{"First", "1"}, {"Second", "a<b&c>d &amp;"}, {"Last", "9"}};
    std::vector<Step> steps{
        {"Second", {}}, {nullptr, {"0-3", true, {"DRO#", "LED#"}, {"0.", "0"}}}, {"Last", {}}};
    // "DRO#" from index 1 overwrites DRO1 and DRO2 with 5. and 6. The empty patch leaves DRO0 an
    // element opened and closed on two lines.
    std::vector<Patch> patches{{"DRO#", 1, "5. 6."}, {"LED3", 0, "1"}, {"DRO0", 0, ""}};
    std::vector<Entry> extra{
        {"Dlg", "False"}, {"Axis/X", "True"}, {"Axis/Y", "True"}, {"Com", "COM10"}};
    std::vector<Section> sections{{"Extra", nullptr, 0, nullptr}};

    ProfileDescription desc()
    {
        // Pointers are taken at each call, so a push_back on extra that moves its storage is still
        // seen. The returned description points into this object and must not outlive it.
        sections[0].entries = extra.data();
        sections[0].count = extra.size();
        return {singles.data(), singles.size(), steps.data(),    steps.size(),
                patches.data(), patches.size(), sections.data(), sections.size()};
    }
};

TEST(ProfileGen, TinyProfileText)
{
    Tiny t;
    std::vector<SectionText> sections;
    std::string text, err;
    ASSERT_TRUE(buildProfile(t.desc(), sections, err)) << err;
    ASSERT_TRUE(writeProfile(sections, text, err)) << err;
    // Singles and family entries land in Preferences in step order, and "Axis/X" and "Axis/Y"
    // share one Axis group. Every markup character is escaped, even in text that already reads as
    // an entity.
    EXPECT_EQ(text, "<profile>\r\n"
                    "\t<Preferences>\r\n"
                    "\t\t<First>1</First>\r\n"
                    "\t\t<Second>a&lt;b&amp;c&gt;d &amp;amp;</Second>\r\n"
                    "\t\t<DRO0>\r\n"
                    "\t\t</DRO0>\r\n"
                    "\t\t<LED0>0</LED0>\r\n"
                    "\t\t<DRO1>5.</DRO1>\r\n"
                    "\t\t<LED1>0</LED1>\r\n"
                    "\t\t<DRO2>6.</DRO2>\r\n"
                    "\t\t<LED2>0</LED2>\r\n"
                    "\t\t<DRO3>0.</DRO3>\r\n"
                    "\t\t<LED3>1</LED3>\r\n"
                    "\t\t<Last>9</Last>\r\n"
                    "\t</Preferences>\r\n"
                    "\t<Extra>\r\n"
                    "\t\t<Dlg>False</Dlg>\r\n"
                    "\t\t<Axis>\r\n"
                    "\t\t\t<X>True</X>\r\n"
                    "\t\t\t<Y>True</Y>\r\n"
                    "\t\t</Axis>\r\n"
                    "\t\t<Com>COM10</Com>\r\n"
                    "\t</Extra>\r\n"
                    "</profile>\r\n");
}

TEST(ProfileGen, DescriptionFaultsAreRefused)
{
    struct Case {
        const char *what;
        void (*spoil)(Tiny &);
    };
    const Case cases[] = {
        {"patch of an unknown key",
         [](Tiny &t) {
             t.patches.push_back({"DRO9", 0, "1"});
         }},
        {"key patched twice",
         [](Tiny &t) {
             // "LED#" at index 3 names LED3, which the patch {"LED3", 0, "1"} already sets.
             t.patches.push_back({"LED#", 3, "0"});
         }},
        {"single never placed", [](Tiny &t) { t.steps.pop_back(); }},
        {"run ends at a missing single", [](Tiny &t) { t.steps[0].singlesThrough = "Nope"; }},
        {"duplicate key", [](Tiny &t) { t.singles[2].key = "LED0"; }},
        {"byte above 127", [](Tiny &t) { t.singles[0].value = "a\xf1o"; }},
        {"line break in a value", [](Tiny &t) { t.singles[0].value = "a\r\nb"; }},
        {"group opened twice",
         [](Tiny &t) {
             // Com follows the Axis group and closes it, so an "Axis/Z" after Com would open Axis
             // a second time.
             t.extra.push_back({"Axis/Z", "True"});
         }},
        {"bad key name",
         [](Tiny &t) {
             t.extra.push_back({"2nd", "x"});
         }},
    };
    for (const Case &c : cases) {
        Tiny t;
        c.spoil(t);
        std::vector<SectionText> sections;
        std::string text, err;
        // writeProfile runs only when buildProfile succeeds, so either step may be the one that
        // refuses the fault.
        bool ok = buildProfile(t.desc(), sections, err) && writeProfile(sections, text, err);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

} // namespace
