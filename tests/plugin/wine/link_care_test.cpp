// The link's care on the shipped DLL: AutoConectar opens the remembered port
// at start and takes a link back after its adapter reset (the COM27 pair
// removed and made again under the same names), Desconectar ends that, and
// SinDatos shows a silent THC. Without the keys nothing of it happens.
#include "fixture.h"

#include <algorithm>
#include <cstdio>

namespace {

using PluginLinkCare = PluginHost;

bool fileGone(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Asks the driver script to remove ("unplug") or make again ("replug") the
// COM27 pair, and waits until it has.
void resetPair(const char *triggerVar)
{
    std::string trigger = env(triggerVar);
    HANDLE h = CreateFileA(trigger.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << trigger;
    CloseHandle(h);
    ASSERT_TRUE(waitFor([&] { return fileGone(trigger); }))
        << "the driver script did not act on " << trigger << " in a minute";
}

bool startsWith(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

std::string comboChoice(HWND combo)
{
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[64] = "";
    if (sel == CB_ERR || SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0) >= 64)
        return "<none>";
    SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(PluginLinkCare, ConnectsAtStartAndComesBackAfterAnAdapterReset)
{
    std::string port = env("THC_PORT_RESET");
    thcHostShowSettings(defaultSettings());
    std::string ini =
        nameProfile("care", "[THC-Config]\r\nAutoConectar=1\r\nPuerto=" + port + "\r\n");
    openDevice(env("THC_PORT_RESET_DEVICE"));
    plugin.InitControl();
    // The window made before the link opens: its port list is filled by
    // opening every port, which under Wine also opens a port that is in use
    // and so would hide the link's handle from the serial spy.
    plugin.Config();
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << "nothing opens before the host has started";
    plugin.PostInitControl();
    plugin.Update();
    ASSERT_NE(spyOpenPort(), INVALID_HANDLE_VALUE) << "the first Update opens " << port;
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame));
    plugin.Config();
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(comboChoice(control(ctlPortList)), port);
    ASSERT_NE(spyOpenPort(), INVALID_HANDLE_VALUE) << status();
    ASSERT_TRUE(deviceSays("V:101.5\n"));
    ASSERT_FALSE(voltagesSet().empty());
    EXPECT_EQ(voltagesSet().back(), 101.5);

    // The adapter resets: the link drops in the next Update and is retried,
    // as the status line says.
    auto pullAdapter = [&] {
        resetPair("THC_UNPLUG_TRIGGER");
        deviceClose(&device);
        return updateUntil(
            [&] {
                windowTicks();
                return startsWith(status(), "Reconectando " + port);
            },
            1000);
    };
    ASSERT_TRUE(pullAdapter()) << status();
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE);
    printf("while the port is gone the status reads \"%s\"\n", status().c_str());
    EXPECT_TRUE(status() == "Reconectando " + port + " (fallo al escribir)" ||
                status() == "Reconectando " + port + " (puerto perdido)" ||
                status() == "Reconectando " + port + " (fallo al leer)")
        << status();

    // Updates go on while it is gone, several attempts' worth (at least 2.5 s
    // and three Updates, however slow the machine). How long each takes is
    // the benchmark's to measure; it is only printed here.
    DWORD start = GetTickCount();
    int updates = 0;
    double slowest = 0;
    while (updates < 3 || GetTickCount() - start < 2500) {
        double before = thcNowMs();
        plugin.Update();
        slowest = std::max(slowest, thcNowMs() - before);
        ++updates;
        thcPumpMessages(0);
        Sleep(1);
    }
    printf("%d Updates in 2.5 s with the port gone, the slowest %.2f ms\n", updates, slowest);
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE);

    // Back under the same name: the next attempt opens it, with the
    // configuration again, then frames, and the DRO follows the new line.
    resetPair("THC_REPLUG_TRIGGER");
    dropUnsent();
    openDevice(env("THC_PORT_RESET_DEVICE"));
    ASSERT_TRUE(updateUntil(
        [&] {
            Sleep(5);
            return spyOpenPort() != INVALID_HANDLE_VALUE;
        },
        100000))
        << "never reopened; status " << status();
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame) + defaultFrame);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    ASSERT_TRUE(deviceSays("V:88\n"));
    EXPECT_EQ(voltagesSet().back(), 88);

    // Desconectar during an outage ends the retrying: the port comes back
    // and stays closed.
    ASSERT_TRUE(pullAdapter()) << status();
    click(idDisconnect);
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");
    resetPair("THC_REPLUG_TRIGGER");
    dropUnsent();
    start = GetTickCount();
    while (GetTickCount() - start < 2500) {
        plugin.Update();
        thcPumpMessages(0);
        Sleep(5);
    }
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << "opened after Desconectar";
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");

    // The port is remembered next to the seven, AutoConectar kept as read.
    plugin.StopPlug();
    std::vector<std::string> lines = fileLines(ini);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AutoConectar=1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Puerto=" + port), lines.end());
}

TEST_F(PluginLinkCare, TheLastConnectedPortIsRememberedAndOpenedAtTheNextStart)
{
    std::string port = env("THC_PORT_PLUGIN");
    thcHostShowSettings(defaultSettings());
    std::string ini = nameProfile("careremember", "[THC-Config]\r\nAutoConectar=1\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    plugin.PostInitControl();
    for (int i = 0; i < 5; ++i)
        plugin.Update();
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << "no Puerto: nothing to open";
    ASSERT_TRUE(connectTo(port));
    plugin.StopPlug();
    std::vector<std::string> saved = savedIniLines();
    saved.insert(saved.begin() + 1, "AutoConectar=1");
    saved.push_back("Puerto=" + port);
    EXPECT_EQ(fileLines(ini), saved);

    // A new start of the same profile opens it without the window.
    thcUnloadPlugin(&plugin);
    std::string error;
    ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    ASSERT_TRUE(spyOnSerial(plugin.module));
    thcHandCallbacks(plugin);
    plugin.SetProName(testFile("careremember.xml").c_str());
    plugin.PostInitControl();
    sent();
    plugin.Update();
    EXPECT_NE(spyOpenPort(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame));
}

// Without AutoConectar=1, or with a port that is not a COM port, nothing
// opens at start; without any key of the care the saved keys are the seven.
TEST_F(PluginLinkCare, WithoutTheKeysOrWithBadValuesNothingOpensAtStart)
{
    std::string port = env("THC_PORT_PLUGIN");
    const std::string cases[] = {
        "",
        "Puerto=" + port + "\r\n",
        "AutoConectar=yes\r\nPuerto=" + port + "\r\n",
        "AutoConectar=1\r\nPuerto=LPT1\r\n",
        "AutoConectar=1\r\nPuerto=COM0\r\n",
        "AutoConectar=1\r\nPuerto=" + port + std::string(300, '1') + "\r\n",
        "AutoConectar=1\r\nPuerto=NUL\r\n",
        "AutoConectar=" + std::string(300, '1') + "\r\nPuerto=" + port + "\r\n",
        "SinDatos=-1\r\n",
        "SinDatos=1e9\r\n",
    };
    int n = 0;
    for (const std::string &keys : cases) {
        if (n++) {
            thcUnloadPlugin(&plugin);
            std::string error;
            ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
            ASSERT_TRUE(spyOnSerial(plugin.module));
            thcHandCallbacks(plugin);
        }
        std::string stem = "carebad" + std::to_string(n);
        std::string ini = nameProfile(stem, "[THC-Config]\r\n" + keys);
        plugin.PostInitControl();
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 1200) { // past the first retry
            plugin.Update();
            Sleep(5);
        }
        EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << keys;
        plugin.Config();
        windowTicks();
        EXPECT_EQ(status(), "Desconectado") << keys;
        if (keys.empty()) {
            openDevice(env("THC_PORT_DEVICE"));
            ASSERT_TRUE(connectTo(port));
            plugin.StopPlug();
            EXPECT_EQ(fileLines(ini), savedIniLines()) << "a Conectar without the keys";
        }
    }
}

TEST_F(PluginLinkCare, SilentThcSetsTheVoltageToZeroOnceUntilALineComes)
{
    std::string port = env("THC_PORT_PLUGIN");
    thcHostShowSettings(defaultSettings());
    nameProfile("caresilent", "[THC-Config]\r\nSinDatos=0.3\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:120\n"));
    ASSERT_EQ(voltagesSet().back(), 120);
    // Updates, each frame taken off the line, until the silence shows. A
    // loaded machine may have shown one before the line came: counted from here.
    auto zeros = [] {
        std::vector<double> v = voltagesSet();
        return std::count(v.begin(), v.end(), 0.0);
    };
    const auto zerosBefore = zeros();
    ASSERT_TRUE(updateUntil(
        [&] {
            sent();
            Sleep(5);
            return zeros() > zerosBefore;
        },
        100000))
        << "DRO 1000 never set to 0; status " << status();
    windowTicks();
    EXPECT_EQ(status(), "Sin datos del THC (" + port + ")");
    // Frames go on, the DRO is set to 0 only once.
    for (int i = 0; i < 50; ++i) {
        plugin.Update();
        Sleep(10);
    }
    EXPECT_EQ(sent().size(), 50 * strlen(defaultFrame)) << "frames go on";
    EXPECT_EQ(zeros(), zerosBefore + 1) << "set to 0 once";
    EXPECT_NE(spyOpenPort(), INVALID_HANDLE_VALUE);
    ASSERT_TRUE(deviceSays("V:99\n"));
    EXPECT_EQ(voltagesSet().back(), 99);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

} // namespace
