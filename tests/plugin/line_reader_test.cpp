#include "line_reader.h"

#include <algorithm>
#include <cstring>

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

// A driver queue for drainQueue: `bytes` have arrived and can be read; the
// sizes asked for and the lines handed over are recorded.
struct FakeQueue {
    std::string bytes;
    size_t next = 0;
    std::vector<int> asked;
    std::vector<std::string> lines;
};
FakeQueue fake;

int fakeRead(char *buf, int size)
{
    fake.asked.push_back(size);
    // What has arrived, no more: a read never waits for the rest.
    size_t n = std::min(static_cast<size_t>(size), fake.bytes.size() - fake.next);
    memcpy(buf, fake.bytes.data() + fake.next, n);
    fake.next += n;
    return static_cast<int>(n);
}

// Drains as the link does, and keeps the batch's lines in order.
int drain(LineAssembler &a, unsigned long queued)
{
    LineBatch batch;
    int taken = drainQueue(a, queued, fakeRead, batch);
    int count = 0;
    for (const char *line = nextLine(batch, nullptr); line; line = nextLine(batch, line), ++count)
        fake.lines.push_back(line);
    EXPECT_EQ(count, batch.count);
    return taken;
}

TEST(PluginDrain, OneReadOfWhatWaits)
{
    const std::string lines100 = [] {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "V:" + std::to_string(1000000 + i) + "\n"; // 10 bytes each
        return s;
    }();
    struct {
        const char *what;
        unsigned long queued;
        std::string available;
        std::vector<int> asked;
        int taken;
        size_t lines;
    } cases[] = {
        {"silent line: no read at all", 0, "", {}, 0, 0},
        {"queue says 0 though bytes came", 0, "V:1\n", {}, 0, 0},
        {"exactly what was reported", 4, "V:1\n", {4}, 4, 1},
        {"less than reported: what came", 500, "V:1\nV:2\n", {500}, 8, 2},
        {"nothing though reported", 300, "", {300}, 0, 0},
        {"more than reported waits for the next Update", 4, "V:1\nV:2\n", {4}, 4, 1},
        {"at most 512 bytes", 1000, lines100, {512}, 512, 51},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fake = FakeQueue();
        fake.bytes = c.available;
        LineAssembler a = {};
        EXPECT_EQ(drain(a, c.queued), c.taken);
        EXPECT_EQ(fake.asked, c.asked);
        EXPECT_EQ(fake.lines.size(), c.lines);
    }
}

TEST(PluginDrain, LinesInOrderAcrossUpdates)
{
    fake = FakeQueue();
    fake.bytes = "V:1\r\nV:2\nV:3";
    LineAssembler a = {};
    drain(a, 8); // ends before the line feed of "V:2"
    EXPECT_EQ(fake.lines, std::vector<std::string>{"V:1\r"});
    fake.bytes += "4\n";
    drain(a, 100);
    EXPECT_EQ(fake.lines, (std::vector<std::string>{"V:1\r", "V:2", "V:34"}));
}

} // namespace

// The most one drain can complete: a line carried over at its longest, then
// a read of nothing but the shortest lines. The batch holds each whole.
TEST(PluginDrain, TheFullestDrainKeepsEveryLineWhole)
{
    fake = FakeQueue();
    fake.bytes = std::string(maxLineLen, 'L');
    LineAssembler a = {};
    drain(a, maxLineLen);
    ASSERT_TRUE(fake.lines.empty());
    std::string shortest;
    while (shortest.size() < maxBytesPerUpdate)
        shortest += "\nV";
    fake.bytes += shortest;
    drain(a, maxBytesPerUpdate);
    ASSERT_EQ(fake.lines.size(), maxBytesPerUpdate / 2u);
    EXPECT_EQ(fake.lines.front(), std::string(maxLineLen, 'L'));
    for (size_t i = 1; i < fake.lines.size(); ++i)
        EXPECT_EQ(fake.lines[i], "V") << i;
}
