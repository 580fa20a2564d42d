#include "line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Delivery {
    int length;
    std::string text;
};

// Feeds bytes one by one, as serialReadLine does; returns every call's result.
std::vector<Delivery> feed(LineAssembler &a, const std::string &bytes, int size = 256)
{
    std::vector<Delivery> out;
    for (char b : bytes) {
        std::vector<char> dest(static_cast<size_t>(size), '#');
        int n = assembleByte(a, b, dest.data(), size);
        out.push_back({n, n > 0 ? std::string(dest.data()) : std::string()});
    }
    return out;
}

TEST(PluginLineReader, CarriageReturnIsKept)
{
    LineAssembler a = {};
    auto d = feed(a, "ABC\r\n");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d[i].length, 0);
    EXPECT_EQ(d[4].length, 4);
    EXPECT_EQ(d[4].text, "ABC\r");
}

TEST(PluginLineReader, LineFeedAloneDeliversNothing)
{
    LineAssembler a = {};
    auto d = feed(a, "\n\nV:1\n");
    EXPECT_EQ(d[0].length, 0);
    EXPECT_EQ(d[1].length, 0);
    EXPECT_EQ(d.back().length, 3);
    EXPECT_EQ(d.back().text, "V:1");
}

TEST(PluginLineReader, OverlongLinesKeepOnlyTheRestAfter255)
{
    // 300 bytes: the first 255 are dropped, the 45 after them are delivered.
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += static_cast<char>('A' + i % 26);
    LineAssembler a = {};
    auto d = feed(a, body + "\n");
    EXPECT_EQ(d.back().length, 45);
    EXPECT_EQ(d.back().text, body.substr(255));

    // 254 bytes still fit whole; 255 are dropped entirely.
    LineAssembler b = {};
    EXPECT_EQ(feed(b, std::string(254, 'x') + "\n").back().text, std::string(254, 'x'));
    LineAssembler c = {};
    EXPECT_EQ(feed(c, std::string(255, 'x') + "\n").back().length, 0);
    EXPECT_EQ(feed(c, "next\n").back().text, "next");
}

TEST(PluginLineReader, NulInsideALineCutsTheTextNotTheLength)
{
    LineAssembler a = {};
    auto d = feed(a, std::string("AB\0CD\n", 6));
    EXPECT_EQ(d.back().length, 5);
    EXPECT_EQ(d.back().text, "AB");
}

TEST(PluginLineReader, SmallDestinationIsCutAndTerminated)
{
    LineAssembler a = {};
    auto d = feed(a, "ABCDEF\n", 4);
    EXPECT_EQ(d.back().length, 6);
    EXPECT_EQ(d.back().text, "ABC");
}

TEST(PluginLineReader, ConsecutiveLinesDoNotMix)
{
    LineAssembler a = {};
    auto d = feed(a, "V:10.5\r\nV:7\n");
    EXPECT_EQ(d[7].text, "V:10.5\r");
    EXPECT_EQ(d.back().text, "V:7");
}

} // namespace
