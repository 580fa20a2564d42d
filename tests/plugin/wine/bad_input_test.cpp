// Bad input at the plug-in's two doors, the serial line and the settings
// file: the host goes on, nothing is lost, and user DRO 1000 only ever gets
// a finite voltage of 0 or more.
#include "fixture.h"

#include "line_settings.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

using PluginBadInput = PluginHost;

// Fixed pseudo-random bytes (a plain LCG) without the ones in `avoid`.
std::string noise(size_t n, unsigned seed, const std::string &avoid = "")
{
    std::string out;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        char c = static_cast<char>(seed >> 16);
        if (avoid.find(c) == std::string::npos)
            out += c;
    }
    return out;
}

// A literal with its NUL bytes.
template <size_t N> std::string bytes(const char (&text)[N]) { return std::string(text, N - 1); }

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const double none = -1; // the line sets no voltage

struct TelemetryCase {
    const char *what;
    std::string bytes;
    double volts; // what SetDRO(1000, ...) receives, or none
};

TEST_F(PluginBadInput, TelemetryStreamOnlyWellFormedReadingsReachDro1000)
{
    const std::string lineNoise = noise(2000, 7, bytes("\nV\0"));
    const std::string x(1000, 'x');
    const TelemetryCase cases[] = {
        {"plain reading", "V:10\n", 10},
        {"binary noise", lineNoise.substr(0, 200) + "\n", none},
        {"NUL bytes only", bytes("\0\0\0\n"), none},
        // A NUL ends the text the plug-in looks at; what stands before it counts.
        {"reading, NUL, noise", bytes("V:11\0 9\n"), 11},
        {"noise, NUL, reading", bytes("ab\0V:12\n"), none},
        // Lines of 255 bytes and more: the first 255 bytes are dropped each
        // time and gathering starts over, so only the rest can count.
        {"300 bytes, marker in the dropped part", "V:14" + x.substr(0, 296) + "\n", none},
        {"300 bytes, reading in the kept tail", lineNoise.substr(0, 296) + "V:15\n", 15},
        {"255 bytes", "V:16" + x.substr(0, 251) + "\n", none},
        {"510 bytes", "V:16" + x.substr(0, 506) + "\n", none},
        {"765 bytes, reading at the end", x.substr(0, 761) + "V:17\n", none},
        {"back in step after them", "V:18\n", 18},
        {"254 bytes, the longest whole line", "V:19" + x.substr(0, 250) + "\n", 19},
        // A carriage return ends no line.
        {"lone CR", "\r\n", none},
        {"CRs before the reading", "\r\r\rV:20\r\n", 20},
        {"two readings split by a CR", "V:21\rV:22\n", 21},
        {"CR between marker and number", "V:\r23\n", 23},
        {"high bytes around", "\xff\xfe V:24 \x80\n", 24},
        // Numbers out of range or of the wrong sign.
        {"overflow", "V:1e999\n", none},
        {"negative overflow", "V:-1e999\n", none},
        {"negative", "V:-5\n", none},
        {"huge but finite", "V:1e300\n", 1e300},
        {"signed", "V:+7\n", 7},
        {"fraction only", "V:.5\n", 0.5},
        {"lower-case marker", "v:9\n", none},
        {"marker without colon", "V 9\n", none},
        // No decimal number after the marker reads as 0 V, so a device that
        // reports no arc this way clears the shown voltage. The C library's
        // words are not numbers here; a hex form reads as its leading 0.
        {"nan", "V:nan\n", 0},
        {"NAN", "V:NAN(123)\n", 0},
        {"inf", "V:inf\n", 0},
        {"infinity", "V:-infinity\n", 0},
        {"hex", "V:0x10\n", 0},
        {"empty number", "V:\n", 0},
        {"blanks only", "V:  \n", 0},
        {"NUL after the marker",
         bytes("V:\0"
               "13\n"),
         0},
        {"no arc", "V:OFF\n", 0},
    };

    nameProfile("badtelemetry");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    sent();
    thcHostClearLog();

    std::string stream;
    std::vector<double> expected;
    std::vector<std::string> from;
    for (const TelemetryCase &c : cases) {
        stream += c.bytes;
        if (c.volts != none) {
            expected.push_back(c.volts);
            from.push_back(c.what);
        }
    }
    const std::string last = "V:999.5 END";
    stream += last + "\n";
    expected.push_back(999.5);
    from.push_back("last line");

    // Fed a little at a time, as a device sends, with Update taking it in.
    for (size_t at = 0; at < stream.size(); at += 200) {
        ASSERT_TRUE(deviceSays(stream.substr(at, 200))) << "at byte " << at;
        sent(); // the frames, so the device's queue never fills
    }

    std::vector<double> got = voltagesSet();
    for (const ThcHostCall &c : thcHostLog()) {
        if (c.kind != ThcHostCall::SetDRO)
            continue;
        EXPECT_EQ(c.number, droArcVoltage);
        EXPECT_TRUE(std::isfinite(c.value) && c.value >= 0) << c.value;
    }
    ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_DOUBLE_EQ(got[i], expected[i]) << from[i];
    windowTicks();
    EXPECT_EQ(status(), "OK - " + env("THC_PORT_PLUGIN"));
    EXPECT_EQ(rxView(), last);
}

TEST_F(PluginBadInput, FloodAtLineSpeedKeepsTheVoltageCurrent)
{
    nameProfile("flood");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    sent();
    thcHostClearLog();

    // Lines of 48 bytes, line i reading i + 0.5 volts. A tenth of what the
    // line carries in a second comes between two of the host's Updates at
    // 10 Hz. Played in steps, not in time: each step the device sends a
    // tenth of a second's bytes, they reach the plug-in's receive queue, and
    // the host calls Update once.
    const size_t lineSize = 48, bytesPerUpdate = lineBytesPerSecond / 10, updates = 30;
    auto line = [&](int i) {
        char buf[64];
        snprintf(buf, sizeof buf, "V:%06d.5 ARC:1 THC:UP", i);
        std::string s(buf);
        s.resize(lineSize - 1, '.');
        return s + "\n";
    };
    std::string stream;
    for (int i = 1; stream.size() < bytesPerUpdate * updates; ++i)
        stream += line(i);
    const unsigned long readBefore = serialSpy().bytesRead;

    // After each Update, DRO 1000 shows the last line that was whole before it.
    std::vector<double> shown, expected;
    double slowest = 0;
    for (size_t i = 0; i < updates; ++i) {
        deviceWrite(device, stream.substr(i * bytesPerUpdate, bytesPerUpdate));
        const size_t arrived = bytesPerUpdate * (i + 1);
        const long owed = static_cast<long>(arrived - (serialSpy().bytesRead - readBefore));
        ASSERT_TRUE(waitFor([&] { return pluginQueued() >= owed; }))
            << "step " << i << ": " << pluginQueued() << " of " << owed << " bytes arrived";
        double t0 = thcNowMs();
        plugin.Update();
        slowest = std::max(slowest, thcNowMs() - t0);
        shown.push_back(thcHostDro(droArcVoltage));
        expected.push_back(static_cast<double>(arrived / lineSize) + 0.5);
        sent(); // the frames, so the device's queue never fills
    }
    const int total = static_cast<int>(bytesPerUpdate * updates / lineSize);
    printf("flood: %d lines, slowest Update %.1f ms\n", total, slowest);
    EXPECT_EQ(shown, expected);
    // Every line arrived once, whole and in order, and the last one is shown.
    std::vector<double> volts = voltagesSet();
    ASSERT_EQ(volts.size(), static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(volts[i], i + 1.5) << i;
    EXPECT_EQ(thcHostDro(droArcVoltage), total + 0.5);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + env("THC_PORT_PLUGIN"));
}

// ---- the settings file -------------------------------------------------------

class PluginBadSettings : public PluginHost {
  protected:
    // A fresh plug-in, by default with no DRO or LED callbacks, so that its
    // frames carry the loaded settings.
    void reload(ThcCallbackSet callbacks = {true, false, false, false})
    {
        thcUnloadPlugin(&plugin);
        thcHostReset();
        std::string error;
        ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
        ASSERT_TRUE(spyOnSerial(plugin.module));
        ASSERT_TRUE(spyOnLocks(plugin.module));
        thcHandCallbacks(plugin, callbacks);
    }
    // Connects and returns the first frame, the line after the configuration.
    std::string firstFrame()
    {
        if (device == INVALID_HANDLE_VALUE)
            openDevice(env("THC_PORT_DEVICE"));
        if (!connectTo(env("THC_PORT_PLUGIN")))
            return "<not connected: " + status() + ">";
        plugin.Update();
        std::string out = sent();
        size_t save = out.find("CFG:SAVE\n");
        return save == std::string::npos ? out : out.substr(save + 9);
    }
    std::string loadedFrame(const std::string &stem, const std::string &iniText)
    {
        reload();
        nameProfile(stem, iniText);
        return firstFrame();
    }
};

TEST_F(PluginBadSettings, GarbageAndMissingSectionGiveTheDefaults)
{
    const struct {
        const char *what;
        std::string ini;
    } cases[] = {
        {"binary noise", noise(4000, 3)},
        {"noise around the key names",
         bytes("\x01VSetpoint=1\x02\nIHS\x7f=3\n[THC\0Config]\nVelTHC=5")},
        {"a UTF-16 mark and odd bytes", bytes("\xff\xfe[\0T\0H\0C\0-\0") + noise(301, 5)},
        {"keys before any section", "VSetpoint=120\r\nIHS=3\r\n"},
        {"keys in other sections", "[THC-Configuration]\r\nVSetpoint=120\r\n[Other]\r\nIHS=3\r\n"},
        {"section header never closed", "[THC-Config\r\nVSetpoint=120\r\n"},
    };
    int n = 0;
    for (const auto &c : cases)
        EXPECT_EQ(loadedFrame("garbage" + std::to_string(n++), c.ini), defaultFrame) << c.what;
}

TEST_F(PluginBadSettings, HugeNumbersSaturateAndSaveBackUnchanged)
{
    const std::string ini =
        "[THC-Config]\r\nVSetpoint=1e300\r\nStartDelay=-1e300\r\nIHS=99999999999\r\n"
        "StepsPerMM=1e300\r\nVelTHC=1e300\r\nVelProbe=-1e300\r\nVelMinTHC=1e-300\r\n"
        "ProbeEnable=99999999999\r\nArrancaPlasma=-99999999999\r\nTransfer=1e300\r\n"
        "InvProbe=99999999999\r\nInvDir=-1e300\r\n";
    // Integers saturate at the 32-bit limits; a speed past any sense gives
    // the shortest step period, 100, and one below 0 or near 0 that of 0 %.
    const std::string frame = "2147483647,-2147483648,2147483647,100,14842,14842,2147483647,"
                              "-2147483648,2147483647,1,0,1,2147483647,0,0,-2147483648,0,0,0\n";
    EXPECT_EQ(loadedFrame("huge", ini), frame);

    // Saved as numbers that read back as the same doubles, not cut to 31 digits.
    std::string path = testFile("huge.ini");
    plugin.StopPlug();
    const struct {
        const char *key;
        double value;
    } saved[] = {{"VSetpoint", 1e300}, {"StartDelay", -1e300}, {"IHS", 99999999999.0},
                 {"VelTHC", 1e300},    {"VelProbe", -1e300},   {"VelMinTHC", 0},
                 {"StepsPerMM", 1e300}};
    auto lines = fileLines(path);
    for (const auto &s : saved) {
        std::string prefix = std::string(s.key) + "=";
        auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        });
        ASSERT_NE(it, lines.end()) << s.key;
        EXPECT_DOUBLE_EQ(strtod(it->c_str() + prefix.size(), nullptr), s.value) << *it;
    }
    // A new run reads them to the same frame.
    EXPECT_EQ(loadedFrame("huge", fileBytes(path)), frame);
}

// The host's speed DRO holds NaN or an infinity when Mach3 stops the
// plug-in: the file keeps the line it had for that key (a "nan" there would
// be refused and read as 0 at the next start); the others are written.
TEST_F(PluginBadSettings, AValueThatIsNoNumberLeavesItsLineAsItWas)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Settings before = defaultSettings(); // what the file held
    before.cfgVSetpoint = 120;
    before.cfgVelTHC = 55;
    before.cfgStepsPerMM = 400;
    std::string iniText;
    for (const std::string &line : savedIniLines(before))
        iniText += line + "\r\n";
    openDevice(env("THC_PORT_DEVICE"));
    int n = 0;
    for (double held : {nan, inf, -inf}) {
        SCOPED_TRACE(held);
        reload(thcAllCallbacks);
        Settings shown = defaultSettings();
        shown.cfgVelTHC = held;
        thcHostShowSettings(shown);
        std::string ini = nameProfile("nonumber" + std::to_string(n++), iniText);
        ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
        plugin.Update();
        sent();
        plugin.StopPlug();
        Settings after = shown; // the host's values, and the file's own for VelTHC
        after.cfgVelTHC = before.cfgVelTHC;
        after.cfgStepsPerMM = before.cfgStepsPerMM; // never read from the host
        EXPECT_EQ(fileLines(ini), savedIniLines(after));
    }
}

TEST_F(PluginBadSettings, CommaLocaleInTheHostChangesNoNumber)
{
    // The host's C runtime, shared with the plug-in, set to a decimal comma
    // as a Spanish Mach3 may run it.
    ASSERT_TRUE(setlocale(LC_ALL, "Spanish_Spain.1252"));
    char probe[16];
    snprintf(probe, sizeof probe, "%.3f", 0.5);
    const std::string runtimeSays = probe;

    // Full stops as every file holds them, and one comma as a file saved
    // under such a locale may hold.
    const std::string ini = "[THC-Config]\r\nVSetpoint=140.5\r\nStartDelay=0.500\r\n"
                            "IHS=3,5\r\nVelTHC=90.9\r\n";
    std::string frame = loadedFrame("comma", ini);
    // Telemetry: the voltage keeps its fraction.
    thcHandCallbacks(plugin, {true, false, true, false});
    ASSERT_TRUE(deviceSays("V:123.4 ARC\n"));
    double volts = thcHostDro(droArcVoltage);
    plugin.StopPlug();
    setlocale(LC_ALL, "C");

    EXPECT_EQ(runtimeSays, "0,500") << "the runtime did not take the comma locale";
    EXPECT_EQ(frame, "140,500,1750,109,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    EXPECT_DOUBLE_EQ(volts, 123.4);
    EXPECT_EQ(fileLines(testFile("comma.ini")),
              (std::vector<std::string>{"[THC-Config]", "VSetpoint=140.500", "StartDelay=0.500",
                                        "IHS=3.500", "VelTHC=90.900", "VelProbe=70.000",
                                        "VelMinTHC=10.000", "StepsPerMM=500.000"}));
}

TEST_F(PluginBadSettings, ReadOnlyFileIsReadAndKeptAsItIs)
{
    // Made by the driver script: a file that no one may write.
    std::string locked = env("THC_LOCKED_INI");
    if (locked.empty())
        GTEST_SKIP() << "no immutable file could be made";
    HANDLE h = CreateFileA(locked.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE) << "the file can be written after all";
    const std::string before = fileBytes(locked);
    ASSERT_NE(before.find("VSetpoint=120"), std::string::npos);

    reload();
    std::string profile = locked.substr(0, locked.size() - 4) + ".xml";
    EXPECT_STREQ(plugin.SetProName(profile.c_str()), "THC-Doranix-V5.0.0.0");
    EXPECT_EQ(firstFrame().substr(0, 8), "120,500,"); // read as usual
    // The save fails without a word and the file keeps every byte.
    plugin.StopPlug();
    EXPECT_EQ(fileBytes(locked), before);
    plugin.Config(); // the host goes on
    EXPECT_TRUE(linkWindow());
}

TEST_F(PluginBadSettings, ThousandCharacterProfileName)
{
    // In a folder: the settings path is cut to 259 characters, its name part
    // shortened so that it still ends in ".ini". The file lies beside the
    // profile under that shorter name, and is read and written there.
    std::string profile = testFile(std::string(1000, 'p') + ".xml");
    std::string ini = profile.substr(0, 255) + ".ini";
    ASSERT_LT(testFile("").size(), 200u); // so that the name part is not cut away
    {
        std::ofstream out(ini, std::ios::binary);
        out << "[THC-Config]\r\nVSetpoint=120\r\n";
    }
    reload();
    EXPECT_STREQ(plugin.SetProName(profile.c_str()), "THC-Doranix-V5.0.0.0");
    EXPECT_EQ(firstFrame().substr(0, 8), "120,500,");
    plugin.StopPlug();
    auto lines = fileLines(ini);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "VSetpoint=120.000");

    // A bare name: the cut name, 255 characters and ".ini", would go into the
    // Windows folder, but no file system takes a file name that long. The
    // settings stay the defaults, the save is dropped, nothing crashes.
    reload();
    std::string bare = std::string(1000, 'q') + ".xml";
    EXPECT_STREQ(plugin.SetProName(bare.c_str()), "THC-Doranix-V5.0.0.0");
    EXPECT_EQ(firstFrame(), defaultFrame);
    plugin.StopPlug();
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    std::string stray = std::string(windows) + "\\" + bare.substr(0, 255) + ".ini";
    EXPECT_EQ(GetFileAttributesA(stray.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
