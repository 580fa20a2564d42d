#include "user_memory.h"

#include <gtest/gtest.h>

#include <cstdio>

// "D1006=191.89 L1005=1 !1": the DROs, the LEDs, then the number of problems.
static std::string summary(const UserMemory &m)
{
    std::string s;
    char buf[64];
    for (const UserDro &d : m.dros) {
        snprintf(buf, sizeof buf, "D%d=%g ", d.number, d.value);
        s += buf;
    }
    for (const UserLed &l : m.leds) {
        snprintf(buf, sizeof buf, "L%d=%d ", l.number, l.value);
        s += buf;
    }
    return s + "!" + std::to_string(m.problems.size());
}

struct Case {
    const char *xml;
    const char *expected;
};

TEST(DemoUserMemory, ReadsEntriesAndSkipsWhatIsNotOurs)
{
    const Case cases[] = {
        {"<OEMDRO6>191.89189</OEMDRO6>", "D1006=191.892 !0"},
        {"\t\t<OEMDRO1>500.</OEMDRO1>\r\n\t\t<OEMLED5>1</OEMLED5>\r\n", "D1001=500 L1005=1 !0"},
        {"<OEMDRO0> 0. </OEMDRO0>", "D1000=0 !0"},
        {"<OEMDRO255>2.5</OEMDRO255>", "D1255=2.5 !0"},
        // Other keys of the same families, or merely alike, are not user memory.
        {"<OEMDRO2_745>99.53271</OEMDRO2_745>", "!0"},
        {"<OEMLED2_0>1</OEMLED2_0><OEMDROX>1</OEMDROX><OEMDRO07>1.</OEMDRO07>", "!0"},
        {"<OEMDRO>1.</OEMDRO><XOEMDRO1>1.</XOEMDRO1>", "!0"},
        // A later entry is kept after the earlier one; the host's table takes the last.
        {"<OEMLED1>0</OEMLED1><OEMLED1>1</OEMLED1>", "L1001=0 L1001=1 !0"},
    };
    for (const Case &c : cases) {
        UserMemory m;
        readUserMemory(c.xml, &m);
        EXPECT_EQ(summary(m), c.expected) << c.xml;
    }
}

TEST(DemoUserMemory, BrokenEntriesAreReportedAndTheRestIsKept)
{
    const Case cases[] = {
        {"<OEMDRO3>abc</OEMDRO3><OEMDRO4>150.</OEMDRO4>", "D1004=150 !1"},
        {"<OEMDRO3></OEMDRO3>", "!1"},
        {"<OEMDRO3>1e999</OEMDRO3>", "!1"},
        {"<OEMDRO3>12,5</OEMDRO3>", "!1"},
        {"<OEMLED2>0.5</OEMLED2>", "!1"},
        {"<OEMDRO256>1.</OEMDRO256>", "!1"},
        {"<OEMDRO4/><OEMDRO5 a=\"1\">2.</OEMDRO5>", "!2"},
        {"<OEMDRO1>5.</OEMDRO2><OEMDRO2>7.</OEMDRO2>", "D1002=7 !1"},
        // Text cut off anywhere: nothing read past its end.
        {"<OEMDRO4>1.</OEMDRO", "!1"},
        {"<OEMDRO4>1.", "!1"},
        {"<OEMDRO4", "!1"},
        {"<OEMDR", "!0"},
        {"<", "!0"},
        {"", "!0"},
    };
    for (const Case &c : cases) {
        UserMemory m;
        readUserMemory(c.xml, &m);
        EXPECT_EQ(summary(m), c.expected) << c.xml;
    }
}

TEST(DemoUserMemory, ProblemsNameTheEntry)
{
    UserMemory m;
    readUserMemory("<OEMDRO3>abc</OEMDRO3>", &m);
    ASSERT_EQ(m.problems.size(), 1u);
    EXPECT_EQ(m.problems[0], "OEMDRO3: \"abc\" is not a number");
}
