// The cut log (ArcLog=<file> in the settings file) on the shipped DLL: off
// without the key, its rows for a scripted exchange, the renaming at the
// size limit, and a file that cannot be written.
#include "arc_log_format.h"
#include "fixture.h"
#include "interface_map.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

using PluginArcLog = PluginHost;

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

TEST_F(PluginArcLog, WithoutTheKeyNoFileAppears)
{
    std::string folder = env("THC_TEST_DIR");
    thcHostShowSettings(defaultSettings());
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
    shown.cfgVSetpoint = 131.5;
    shown.cfgVelTHC = -5; // goes out as 0 %, and is logged so
    thcHostShowSettings(shown);
    // A host with a decimal comma in force: the log keeps its full stops.
    ASSERT_TRUE(setlocale(LC_ALL, "Spanish_Spain.1252"));

    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:100\n"));
    ASSERT_TRUE(deviceSays("V:101.25 ARC\nno voltage\nV:-3\n"));
    click(idDisconnect);
    plugin.Update();
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:7\n"));
    plugin.StopPlug();
    setlocale(LC_ALL, "C");

    std::vector<std::string> rows = fileLines(log);
    std::vector<std::string> expected = {
        header,
        "#connect " + port,
        "100.000,131.500,0.000,70.000,10.000,1,1,1,1,1",
        "101.250,131.500,0.000,70.000,10.000,1,1,1,1,1",
        "#disconnect",
        header,
        "#connect " + port,
        "7.000,131.500,0.000,70.000,10.000,1,1,1,1,1",
        "#disconnect",
    };
    ASSERT_EQ(rows.size(), expected.size());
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
    ASSERT_TRUE(SetEnvironmentVariableA("THC_ARCLOG_MAX_BYTES", "600"));
    nameProfile("rotate", iniNaming(log));
    SetEnvironmentVariableA("THC_ARCLOG_MAX_BYTES", nullptr);
    thcHostShowSettings(defaultSettings());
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
        {testFile("no such folder\\cuts.csv"), "Registro de arco detenido (codigo 3)"},
        // An immutable file, which even Wine run as root cannot open to write.
        {env("THC_LOCKED_INI"), "Registro de arco detenido (codigo 5)"},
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

} // namespace
