// mapfill: the screen set's source with the interface map's numbers put in,
// and what it refuses, so that the set can only bind what the map says.
#include "fill.h"
#include "interface_map.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string n(int number) { return std::to_string(number); }

TEST(MapFill, NamesBecomeTheMapsNumbersAndNothingElseChanges)
{
    const struct {
        const char *what;
        std::string source, filled;
    } cases[] = {
        {"a control's code and a script's number",
         "  dro function=12 oemCode={droArcVoltage} rect=0,0,1,1 format=\"%4.0f\"\n"
         "  button function=34 rect=0,0,1,1 script=\"If GetUserLED({ledProbe}) Then\\r\\n\"\n",
         "  dro function=12 oemCode=" + n(droArcVoltage) +
             " rect=0,0,1,1 format=\"%4.0f\"\n"
             "  button function=34 rect=0,0,1,1 script=\"If GetUserLED(" +
             n(ledProbe) + ") Then\\r\\n\"\n"},
        // OEM DROs and LEDs lie below the user numbers; a button's OEM code
        // of 1000 and more is no user LED.
        {"OEM numbers", "  dro function=12 oemCode=59 rect=0,0,1,1\n  led function=56 oemCode=11\n",
         "  dro function=12 oemCode=59 rect=0,0,1,1\n  led function=56 oemCode=11\n"},
        {"an OEM button code", "  button function=32 oemCode=1002 rect=0,0,1,1\n",
         "  button function=32 oemCode=1002 rect=0,0,1,1\n"},
        {"braces around no name", "  label function=0 caption=\"{a b} {}\"\n",
         "  label function=0 caption=\"{a b} {}\"\n"},
    };
    for (const auto &c : cases) {
        std::string out, error;
        ASSERT_TRUE(fillMapNames("page 7\n" + c.source, &out, &error)) << c.what << ": " << error;
        EXPECT_EQ(out, "page 7\n" + c.filled) << c.what;
    }
}

TEST(MapFill, RefusesWhatTheMapWouldNotReach)
{
    const struct {
        std::string line, error;
    } cases[] = {
        {"  dro function=12 oemCode={droNone} rect=0,0,1,1",
         "line 2: {droNone} is not a name of the interface map"},
        {"  led function=56 oemCode=" + n(ledProbe) + " rect=0,0,1,1",
         "line 2: user LED " + n(ledProbe) +
             " written as a number: name it from the interface map, {ledProbe}"},
        {"  dro function=12 oemCode=" + n(droIhs) + " rect=0,0,1,1",
         "line 2: user DRO " + n(droIhs) +
             " written as a number: name it from the interface map, {droIhs}"},
        {"  button function=34 rect=0,0,1,1 script=\"SetUserDRO( " + n(droStartDelay) + ", y)\"",
         "line 2: user DRO " + n(droStartDelay) +
             " written as a number: name it from the interface map, {droStartDelay}"},
        // A user LED that no row holds: the map is where it would have to go.
        {"  button function=34 rect=0,0,1,1 script=\"GetUserLED(1999)\"",
         "line 2: user LED 1999 written as a number: it is not in the interface map "
         "(interface/interface_map.h)"},
    };
    for (const auto &c : cases) {
        std::string out = "untouched", error;
        EXPECT_FALSE(fillMapNames("page 7\n" + c.line + "\n", &out, &error)) << c.line;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out, "untouched");
    }
}

} // namespace
