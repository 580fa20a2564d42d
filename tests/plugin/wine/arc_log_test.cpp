// The cut log (ArcLog=<file> in the settings file) on the shipped DLL: off
// without the key, its rows for a scripted exchange, the renaming at the
// size limit, readers that hold it up, and a file that cannot be written.
#include "arc_log_format.h"
#include "fixture.h"
#include "value_ranges.h"
#include "interface_map.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

namespace {

// Writes `text` as the whole of the file at `path`.
void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class PluginArcLog : public PluginHost {
  protected:
    // Names the profile with the log renamed at `limit` bytes; the limit is
    // read as the settings are.
    void nameProfileWithLimit(const std::string &stem, const std::string &ini, size_t limit)
    {
        ASSERT_TRUE(SetEnvironmentVariableA("THC_ARCLOG_MAX_BYTES", std::to_string(limit).c_str()));
        nameProfile(stem, ini);
        SetEnvironmentVariableA("THC_ARCLOG_MAX_BYTES", nullptr);
    }

    // A viewer's handle on `path`: it reads, and lets others read and write,
    // but not rename or delete.
    static HANDLE holdAsAViewer(const std::string &path)
    {
        return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    // With `earlier` as the log's rows so far, a profile naming the log, one
    // connection and its one reading (5 V), then Desconectar and one Update.
    void oneConnectionAfter(const std::string &earlier, const std::string &log,
                            const std::string &ini);
};

std::vector<std::string> fieldsOf(const std::string &row)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1)
        fields.push_back(row.substr(at, comma - at));
    fields.push_back(row.substr(at));
    return fields;
}

// A row without its first two fields (the times), which differ from run to run.
std::string untimed(const std::string &row)
{
    size_t second = row.find(',', row.find(',') + 1);
    return second == std::string::npos ? row : row.substr(second + 1);
}

// The header row as a file's line holds it, without its line feed.
const std::string header(arcLogHeader, strlen(arcLogHeader) - 1);

// "[THC-Config]" naming the log file.
// The settings file's line that names the log.
std::string keyLine(const std::string &log) { return std::string(arcLogKey) + "=" + log; }

std::string iniNaming(const std::string &log) { return "[THC-Config]\r\n" + keyLine(log) + "\r\n"; }

// The status line's words for a stopped log, and the whole text for a code.
const char stoppedWords[] = "Registro de arco detenido";
std::string stoppedFor(unsigned long code)
{
    return std::string(stoppedWords) + " (codigo " + std::to_string(code) + ")";
}

void PluginArcLog::oneConnectionAfter(const std::string &earlier, const std::string &log,
                                      const std::string &ini)
{
    writeFile(log, earlier);
    nameProfile(ini, iniNaming(log));
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    ASSERT_TRUE(deviceSays("V:5\n"));
    click(idDisconnect);
    plugin.Update();
}

TEST_F(PluginArcLog, WithoutTheKeyNoFileAppears)
{
    std::string folder = env("THC_TEST_DIR");
    for (bool emptyKey : {false, true}) {
        std::set<std::string> before = filesIn(folder);
        std::string path = nameProfile("nolog", emptyKey ? iniNaming("") : "");
        before.insert(path.substr(path.rfind('\\') + 1)); // the settings file itself
        openDevice(env("THC_PORT_DEVICE"));
        ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
        ASSERT_TRUE(deviceSays("V:100\n"));
        plugin.StopPlug();
        EXPECT_EQ(filesIn(folder), before) << emptyKey;
        // The key is never written: the file holds what it held and the seven numbers.
        std::vector<std::string> saved = savedIniLines();
        if (emptyKey)
            saved.insert(saved.begin() + 1, keyLine(""));
        EXPECT_EQ(fileLines(path), saved);
    }
}

TEST_F(PluginArcLog, RowsOfAScriptedExchangeInOrder)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("cuts.csv");
    DeleteFileA(log.c_str());
    std::string ini = nameProfile("arclog", iniNaming(log));
    Settings shown = defaultSettings();
    // Logged as the frame carries them: the setpoint as the whole number sent,
    // -5 % as 0 % and 150 % as 100 %.
    shown.cfgVSetpoint = 131.9;
    shown.cfgVelTHC = -5;
    shown.cfgVelProbe = 150;
    thcHostShowSettings(shown);
    // A host with a decimal comma in force: the log keeps its full stops.
    ASSERT_TRUE(setlocale(LC_ALL, "Spanish_Spain.1252"));

    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:100\n"));
    ASSERT_TRUE(deviceSays("V:101.25 ARC\nno voltage\nV:-3\n"));
    EXPECT_NE(sent().find("\n131,"),
              std::string::npos); // the frame's setpoint, as the rows give it
    click(idDisconnect);
    plugin.Update();
    // The block's end is in the file at once, not only when the plug-in stops.
    ASSERT_FALSE(fileLines(log).empty());
    EXPECT_EQ(untimed(fileLines(log).back()), "#disconnect");
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:7\n"));
    plugin.StopPlug();
    setlocale(LC_ALL, "C");

    // A reading's row after its times: the volts, then the frame's part for
    // the settings shown, made from the one list of columns (pinned byte for
    // byte by the native tests), so that a column added there is expected here.
    char sentPart[arcSentSize];
    ASSERT_GT(formatArcSent(shown, sentPart, sizeof sentPart), 0);
    auto reading = [&](const char *volts) { return volts + std::string(sentPart); };
    // Each block notes, after its connect, the values sent that the THC
    // cannot mean (here the two speeds), in the ranges' order.
    std::vector<std::string> warned;
    for (int i = 0; i < valueRangeCount; ++i)
        if (!withinRange(valueRanges[i], valueRanges[i].value(shown))) {
            char what[statusTextSize];
            formatOutOfRange(valueRanges[i], shown, what, sizeof what);
            warned.push_back(std::string("#") + arcEventWarning + " " + what);
        }
    ASSERT_EQ(warned.size(), 2u);
    std::vector<std::string> rows = fileLines(log);
    std::vector<std::string> expected = {
        header,
        "#connect " + port,
        warned[0],
        warned[1],
        reading("100.000"),
        reading("101.250"),
        "#disconnect",
        header,
        "#connect " + port,
        warned[0],
        warned[1],
        reading("7.000"),
        "#disconnect",
    };
    ASSERT_EQ(rows.size(), expected.size());
    // The settings as the frame carried them, found by their columns' names.
    // The first reading, after the header, the connect and the warnings.
    const size_t firstReading = 2 + warned.size();
    const std::vector<std::string> names = fieldsOf(header), first = fieldsOf(rows[firstReading]);
    ASSERT_EQ(first.size(), names.size()) << rows[firstReading];
    const std::pair<std::string, std::string> asSent[] = {
        {"setpoint", "131"}, {"velTHC", "0.000"}, {"velProbe", "100.000"}};
    for (const auto &column : asSent) {
        size_t at = std::find(names.begin(), names.end(), column.first) - names.begin();
        ASSERT_LT(at, names.size()) << column.first;
        EXPECT_EQ(first[at], column.second) << column.first;
    }
    unsigned long lastMs = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == header) {
            EXPECT_EQ(rows[i], expected[i]);
            lastMs = 0;
            continue;
        }
        EXPECT_EQ(untimed(rows[i]), expected[i]) << rows[i];
        std::vector<std::string> f = fieldsOf(rows[i]);
        // Time since the connection opened, rising; the host's clock in ISO 8601.
        unsigned long ms = strtoul(f[0].c_str(), nullptr, 10);
        EXPECT_GE(ms, lastMs) << rows[i];
        EXPECT_LT(ms, 60000u) << rows[i];
        lastMs = ms;
        ASSERT_EQ(f[1].size(), 23u) << rows[i];
        EXPECT_EQ(f[1][4], '-');
        EXPECT_EQ(f[1][10], 'T');
        EXPECT_EQ(f[1][19], '.');
    }
    // The settings file keeps only its seven saved numbers and the key.
    std::vector<std::string> saved = savedIniLines(shown);
    saved.insert(saved.begin() + 1, keyLine(log));
    EXPECT_EQ(fileLines(ini).size(), saved.size());
}

TEST_F(PluginArcLog, AFullFileIsRenamedAndANewOneBegun)
{
    std::string log = testFile("rotated.csv"), old = log + ".1";
    DeleteFileA(log.c_str());
    DeleteFileA(old.c_str());
    nameProfileWithLimit("rotate", iniNaming(log), 600);
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(deviceSays("V:" + std::to_string(100 + i) + "\n"));
    plugin.StopPlug();

    // One old file kept; each begins with the header. A file passes the limit
    // only by the rows of the one write that began it (up to a second's).
    std::vector<std::string> older = fileLines(old), newer = fileLines(log);
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    EXPECT_EQ(older.front(), header);
    EXPECT_EQ(newer.front(), header);
    for (const std::string &path : {old, log}) {
        WIN32_FILE_ATTRIBUTE_DATA a;
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a));
        EXPECT_LE(a.nFileSizeLow, 3000u) << path;
    }
    EXPECT_EQ(untimed(newer.back()), "#disconnect");
    std::vector<std::string> all = older;
    all.insert(all.end(), newer.begin() + 1, newer.end());
    std::string lastReading;
    for (const std::string &row : all)
        if (row != header && row.find('#') == std::string::npos)
            lastReading = untimed(row);
    EXPECT_EQ(lastReading.substr(0, 8), "129.000,");
}

TEST_F(PluginArcLog, AFileThatCannotBeWrittenStopsTheLogNotTheLink)
{
    std::string port = env("THC_PORT_PLUGIN");
    const struct {
        std::string log, why;
    } cases[] = {
        {testFile("no such folder\\cuts.csv"), stoppedFor(ERROR_PATH_NOT_FOUND)},
        // An immutable file, which even Wine run as root cannot open to write.
        {env("THC_LOCKED_INI"), stoppedFor(ERROR_ACCESS_DENIED)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        ASSERT_FALSE(c.log.empty());
        nameProfile("badlog", iniNaming(c.log));
        thcHostShowSettings(defaultSettings());
        openDevice(env("THC_PORT_DEVICE"));
        ASSERT_TRUE(connectTo(port));
        ASSERT_TRUE(deviceSays("V:88\n"));
        EXPECT_DOUBLE_EQ(thcHostDro(droArcVoltage), 88);
        EXPECT_NE(sent().find(defaultFrame), std::string::npos);
        windowTicks();
        EXPECT_EQ(status(), c.why);
        // Said once; the link goes on.
        ASSERT_TRUE(deviceSays("V:89\n"));
        EXPECT_DOUBLE_EQ(thcHostDro(droArcVoltage), 89);
        windowTicks();
        EXPECT_EQ(status(), c.why);
        click(idDisconnect);
        EXPECT_EQ(status(), "Desconectado");
        // The log stays stopped: a new connection does not try the file again,
        // so the reason, once shown, does not come back.
        ASSERT_TRUE(connectTo(port));
        ASSERT_TRUE(deviceSays("V:90\n"));
        plugin.Update();
        windowTicks(2);
        EXPECT_EQ(status(), "OK - " + port);
        click(idDisconnect);
        plugin.StopPlug();
    }
    EXPECT_EQ(GetFileAttributesA(testFile("no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PluginArcLog, ARelativeNameLandsInTheHostsFolder)
{
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    std::string folder(exe, strrchr(exe, '\\'));
    std::string log = folder + "\\thc-arclog-test.csv";
    DeleteFileA(log.c_str());
    nameProfile("relative", iniNaming("thc-arclog-test.csv"));
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    ASSERT_TRUE(deviceSays("V:5\n"));
    plugin.StopPlug();
    EXPECT_EQ(fileLines(log).size(), 4u); // header, connect, the reading, disconnect
    DeleteFileA(log.c_str());
}

// A log's earlier rows, one connection's block of `bytes` bytes or a little
// more: its readings in the columns the plug-in writes now.
std::string earlierBlock(size_t bytes)
{
    std::string text = header + "\n0,2026-12-17T11:00:00.000,#connect COM7\n";
    char sentPart[arcSentSize], row[arcRowSize];
    formatArcSent(defaultSettings(), sentPart, sizeof sentPart);
    formatArcReading(5, "2026-12-17T11:00:00.005", 139.8, sentPart, row, sizeof row);
    while (text.size() < bytes)
        text += row;
    return text;
}

long long fileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// The readings' volts in the rows, in order.
std::vector<std::string> voltsIn(const std::vector<std::string> &rows)
{
    std::vector<std::string> volts;
    for (const std::string &row : rows)
        if (row != header && row.find('#') == std::string::npos)
            volts.push_back(fieldsOf(row).at(2));
    return volts;
}

TEST_F(PluginArcLog, AReaderHoldingTheFullFileLosesNoRowAndStopsNothing)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("held.csv"), old = log + ".1";
    DeleteFileA(old.c_str());
    writeFile(log, earlierBlock(2400));
    nameProfileWithLimit("held", iniNaming(log), 2500);
    // A viewer that lets others write, but not rename or delete.
    HANDLE reader = holdAsAViewer(log);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    std::vector<std::string> said;
    for (int i = 0; i < 55; ++i) {
        said.push_back(std::to_string(100 + i) + ".000");
        ASSERT_TRUE(deviceSays("V:" + std::to_string(100 + i) + "\n"));
    }
    click(idDisconnect);
    plugin.Update();
    windowTicks(2);
    EXPECT_EQ(status(), "Desconectado");
    // Every reading went on into the full file, and the block was ended.
    std::vector<std::string> rows = fileLines(log);
    EXPECT_EQ(GetFileAttributesA(old.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(untimed(rows.back()), "#disconnect");
    std::vector<std::string> volts = voltsIn(rows);
    ASSERT_GE(volts.size(), said.size());
    EXPECT_EQ(std::vector<std::string>(volts.end() - static_cast<long>(said.size()), volts.end()),
              said);
    CloseHandle(reader);

    // Let go: the next write renames the full file after all.
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:77\n"));
    click(idDisconnect);
    plugin.Update();
    windowTicks(2);
    EXPECT_EQ(status(), "Desconectado");
    EXPECT_EQ(fileLines(old), rows);
    std::vector<std::string> newer = fileLines(log);
    ASSERT_FALSE(newer.empty());
    EXPECT_EQ(newer.front(), header);
    EXPECT_EQ(voltsIn(newer), std::vector<std::string>{"77.000"});
    EXPECT_EQ(untimed(newer.back()), "#disconnect");
    plugin.StopPlug();
}

// Lines for the device, one reading each: volts first, first + 1, ...
// `count` of them, their volts as the rows give them added to *said.
std::string readings(int first, int count, std::vector<std::string> *said)
{
    std::string lines;
    for (int v = first; v < first + count; ++v) {
        lines += "V:" + std::to_string(v) + "\n";
        said->push_back(std::to_string(v) + ".000");
    }
    return lines;
}

// Those of `volts` that are among `said`, in order: `said` itself when every
// reading is there, once.
std::vector<std::string> onlySaid(const std::vector<std::string> &volts,
                                  const std::vector<std::string> &said)
{
    std::set<std::string> wanted(said.begin(), said.end());
    std::vector<std::string> found;
    for (const std::string &v : volts)
        if (wanted.count(v))
            found.push_back(v);
    return found;
}

// A viewer on yesterday's rows (cuts.csv.1) keeps the full file from being
// renamed over it: the rows go on into the full file, the rename waits for
// the viewer to let go, and the log does not stop.
TEST_F(PluginArcLog, AReaderHoldingTheOlderFileLosesNoRowAndStopsNothing)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("viewed.csv"), old = log + ".1";
    const std::string yesterday = earlierBlock(500);
    writeFile(old, yesterday);
    // Far above what this test adds after the rename, so that one rename is all.
    const size_t limit = 100000;
    writeFile(log, earlierBlock(limit - 100));
    const long long full = fileSize(log);
    nameProfileWithLimit("viewed", iniNaming(log), limit);
    // Reads, and lets others read and write, but not delete or rename.
    HANDLE viewer = holdAsAViewer(old);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));

    // Readings, the window looking on, until some went on into the full file
    // (the count only guards against a hang).
    std::vector<std::string> said;
    int next = 1000;
    auto readingsUntil = [&](const std::function<bool()> &done) {
        for (int i = 0; !done(); ++i) {
            ASSERT_LT(i, 1000) << "no write came";
            ASSERT_TRUE(deviceSays(readings(next, 5, &said)));
            next += 5;
            windowTicks();
            ASSERT_EQ(status().find(stoppedWords), std::string::npos) << status();
        }
    };
    ASSERT_NO_FATAL_FAILURE(readingsUntil([&] { return fileSize(log) > full; }));
    EXPECT_EQ(fileSize(old), static_cast<long long>(yesterday.size()));

    // Let go: readings until a write renamed the full file after all, then some more.
    CloseHandle(viewer);
    const long long held = fileSize(log);
    ASSERT_NO_FATAL_FAILURE(readingsUntil([&] { return fileSize(old) >= held; }));
    ASSERT_TRUE(deviceSays(readings(next, 5, &said)));
    click(idDisconnect);
    plugin.Update();

    // Every reading once, in order: the older file's, then the new one's.
    std::vector<std::string> older = fileLines(old), newer = fileLines(log);
    ASSERT_FALSE(newer.empty());
    EXPECT_EQ(newer.front(), header);
    EXPECT_EQ(untimed(newer.back()), "#disconnect");
    std::vector<std::string> volts = voltsIn(older), more = voltsIn(newer);
    volts.insert(volts.end(), more.begin(), more.end());
    EXPECT_EQ(onlySaid(volts, said), said);
    plugin.StopPlug();
}

// An older file that cannot be replaced even with no one holding it is no
// wait: the log stops, with the reason.
TEST_F(PluginArcLog, AnOlderFileThatCannotBeReplacedStopsTheLog)
{
    // The test's driver made "<log>.1" immutable, which even Wine run as root
    // cannot rename over.
    std::string port = env("THC_PORT_PLUGIN"), log = env("THC_LOCKED_ROTATION");
    ASSERT_FALSE(log.empty());
    const size_t limit = 2500;
    writeFile(log, earlierBlock(limit - 100));
    nameProfileWithLimit("fixed", iniNaming(log), limit);
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    // Readings until a write came (at most a second's; the count only guards).
    std::vector<std::string> said;
    for (int i = 0; status() != stoppedFor(ERROR_ACCESS_DENIED); ++i) {
        ASSERT_LT(i, 100) << status();
        ASSERT_TRUE(deviceSays(readings(1000 + 5 * i, 5, &said)));
        windowTicks();
    }
    EXPECT_EQ(fileSize(log), static_cast<long long>(earlierBlock(limit - 100).size()));
    plugin.StopPlug();
}

// The volts of the whole readings among the rows, in order.
std::vector<std::string> wholeReadings(const std::vector<std::string> &rows)
{
    const size_t columns = fieldsOf(header).size();
    std::vector<std::string> volts;
    for (const std::string &row : rows) {
        std::vector<std::string> f = fieldsOf(row);
        if (row != header && f.size() == columns)
            volts.push_back(f[2]);
    }
    return volts;
}

// Every line of a log is a whole row (the header, an event, a reading with
// the header's fields), but for one a failed write cut off: only just before
// a header, as the next block starts on a line of its own.
void expectWholeRows(const std::vector<std::string> &rows)
{
    const size_t columns = fieldsOf(header).size();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> f = fieldsOf(rows[i]);
        bool event = f.size() == 3 && !f[2].empty() && f[2][0] == '#';
        if (rows[i] != header && !event && f.size() != columns) {
            EXPECT_TRUE(i + 1 < rows.size() && rows[i + 1] == header)
                << "a cut row within a block: " << rows[i];
        }
    }
}

// A drive that fills while the log is open: the write that does not fit
// stops the log with its reason, what went in stays, and no row comes twice,
// also once the log runs again.
TEST_F(PluginArcLog, AFailedWriteStopsTheLogAndWritesNoRowTwice)
{
    const struct {
        unsigned long room; // bytes the drive takes before it is full
        DWORD code;         // what the write that does not fit says; 0: done, for a part
        DWORD shown;        // the code the status line gives
    } cases[] = {
        {0, ERROR_NETNAME_DELETED, ERROR_NETNAME_DELETED}, // the first write refused whole
        {400, ERROR_DISK_FULL, ERROR_DISK_FULL},           // a write cut off after some rows
        {400, 0, ERROR_WRITE_FAULT},                       // cut off, yet reported done
    };
    std::string port = env("THC_PORT_PLUGIN");
    openDevice(env("THC_PORT_DEVICE"));
    int next = 1000;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.shown);
        std::string log = testFile("filling" + std::to_string(i) + ".csv");
        spyFillDrive(log.c_str(), c.room, c.code);
        nameProfile("filling", iniNaming(log));
        ASSERT_TRUE(connectTo(port));
        // Readings until a write did not fit (the count only guards).
        std::vector<std::string> before, after, later;
        for (int n = 0; spyWritesCutShort() == 0; ++n) {
            ASSERT_LT(n, 1000) << "no write came";
            ASSERT_TRUE(deviceSays(readings(next, 5, &before)));
            next += 5;
        }
        windowTicks();
        EXPECT_EQ(status(), stoppedFor(c.shown));
        // Stopped: these readings are not logged.
        ASSERT_TRUE(deviceSays(readings(next, 5, &after)));
        next += 5;
        // Room again and the profile named again: the log goes on in the same file.
        spyFillDrive(nullptr, 0, 0);
        nameProfile("filling", iniNaming(log));
        ASSERT_TRUE(deviceSays(readings(next, 5, &later)));
        next += 5;
        click(idDisconnect);
        plugin.Update();

        // The readings that went in before the drive was full, each once, then
        // those after the log ran again.
        std::vector<std::string> rows = fileLines(log);
        expectWholeRows(rows);
        std::vector<std::string> volts = wholeReadings(rows);
        ASSERT_GE(volts.size(), later.size());
        size_t kept = volts.size() - later.size();
        ASSERT_LE(kept, before.size());
        if (c.room == 0) {
            EXPECT_EQ(kept, 0u);
        }
        std::vector<std::string> expected(before.begin(), before.begin() + static_cast<long>(kept));
        expected.insert(expected.end(), later.begin(), later.end());
        EXPECT_EQ(volts, expected);
    }
    plugin.StopPlug();
}

TEST_F(PluginArcLog, ABlockAfterATornRowStartsOnALineOfItsOwn)
{
    std::string log = testFile("torn.csv");
    const std::string torn = "412,2026-12-17T11:42:03.537,139.8";
    ASSERT_NO_FATAL_FAILURE(oneConnectionAfter(
        header + "\n0,2026-12-17T11:42:03.125,#connect COM7\n" + torn, log, "torn"));
    std::vector<std::string> rows = fileLines(log);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2], torn);
    EXPECT_EQ(rows[3], header);
    EXPECT_EQ(untimed(rows[4]), "#connect " + env("THC_PORT_PLUGIN"));
    EXPECT_EQ(untimed(rows[6]), "#disconnect");
    plugin.StopPlug();
}

TEST_F(PluginArcLog, ConectarWhileConnectedEndsTheOldBlockOnItsOwnClock)
{
    std::string port = env("THC_PORT_PLUGIN"), log = testFile("reconnect.csv");
    DeleteFileA(log.c_str());
    nameProfile("reconnect", iniNaming(log));
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    // A reading well into the connection, then Conectar again at once.
    DWORD opened = GetTickCount();
    ASSERT_TRUE(waitFor([&] { return GetTickCount() - opened > 300; }));
    ASSERT_TRUE(deviceSays("V:1\n"));
    click(idConnect);
    ASSERT_EQ(status(), "OK - " + port);
    ASSERT_TRUE(deviceSays("V:2\n"));
    click(idDisconnect);
    plugin.Update();

    std::vector<std::string> rows = fileLines(log);
    std::vector<std::string> events;
    unsigned long lastMs = 0;
    for (const std::string &row : rows) {
        if (row == header) {
            lastMs = 0;
            continue;
        }
        events.push_back(untimed(row));
        unsigned long ms = strtoul(row.c_str(), nullptr, 10);
        EXPECT_GE(ms, lastMs) << row << " after a row at " << lastMs << " ms";
        lastMs = ms;
    }
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2], "#disconnect");
    EXPECT_EQ(events[3], "#connect " + port);
    plugin.StopPlug();
}

// The real limit, 10 MB: a file just below it takes a block, one closer to
// it than the block's first write is renamed first.
TEST_F(PluginArcLog, TheRealLimitIsTenMegabytes)
{
    const long long limit = 10ll * 1024 * 1024;
    const struct {
        long long below; // the earlier rows end this far below the limit, or a little closer
        bool torn;       // their last row torn, as when the PC stopped
        bool renamed;
    } cases[] = {{2000, false, false}, {100, false, true}, {100, true, true}};
    std::string log = testFile("tenmb.csv"), old = log + ".1";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.below);
        SCOPED_TRACE(c.torn);
        DeleteFileA(old.c_str());
        std::string earlier = earlierBlock(static_cast<size_t>(limit - c.below));
        if (c.torn)
            earlier += "412,2026-12-17T11:42:03.537,139.8";
        ASSERT_LE(static_cast<long long>(earlier.size()), limit);
        ASSERT_NO_FATAL_FAILURE(oneConnectionAfter(earlier, log, "tenmb"));
        plugin.StopPlug();
        long long grown = fileSize(log) - static_cast<long long>(earlier.size());
        if (c.renamed) {
            EXPECT_EQ(fileSize(old), static_cast<long long>(earlier.size()));
            // The new file begins with the block, its header once; the torn row
            // stays where it was.
            std::vector<std::string> rows = fileLines(log);
            ASSERT_GE(rows.size(), 2u);
            EXPECT_EQ(rows[0], header);
            EXPECT_EQ(untimed(rows[1]), "#connect " + env("THC_PORT_PLUGIN"));
            EXPECT_LT(fileSize(log), 2000);
        } else {
            EXPECT_EQ(fileSize(old), -1);
            EXPECT_GT(grown, 0); // the block went on into the same file
            EXPECT_LE(fileSize(log), limit);
        }
        EXPECT_EQ(untimed(fileLines(log).back()), "#disconnect");
    }
    DeleteFileA(log.c_str());
    DeleteFileA(old.c_str());
}

} // namespace
