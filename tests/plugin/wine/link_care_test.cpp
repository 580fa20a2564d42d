// The link's care on the shipped DLL: AutoConectar opens the remembered port
// at start and takes a link back after its adapter reset (the COM27 pair
// removed and made again under the same names), Desconectar ends that, and
// SinDatos shows a silent THC. Without the keys nothing of it happens.
#include "fixture.h"
#include "link_care_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool startsWith(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

void resetPair(const char *triggerVar);
std::string autoConnectIni(const std::string &port);

class PluginLinkCare : public PluginHost {
  protected:
    // How often the plug-in has set the arc voltage DRO to 0.
    static long zeros()
    {
        std::vector<double> v = voltagesSet();
        return static_cast<long>(std::count(v.begin(), v.end(), 0.0));
    }
    // Updates, the device reading the frames, until the DRO is set to 0
    // once more than `before` times: a silence shown.
    ::testing::AssertionResult zeroedOnce(long before)
    {
        if (updateUntil(
                [&] {
                    sent();
                    Sleep(5);
                    return zeros() > before;
                },
                100000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "DRO 1000 never set to 0; status " << status();
    }
    // The adapter is pulled (its pair removed, the device's end closed), and
    // Updates go on until the status line tells the retrying of `port`.
    ::testing::AssertionResult pullAdapter(const std::string &port)
    {
        resetPair("THC_UNPLUG_TRIGGER");
        deviceClose(&device);
        if (updateUntil(
                [&] {
                    windowTicks();
                    return startsWith(status(), "Reconectando " + port);
                },
                1000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no retrying shown; status " << status();
    }

    // The adapter is back under the same name, the device's end open again;
    // what was written to the old pair went with it.
    void plugBack()
    {
        resetPair("THC_REPLUG_TRIGGER");
        dropUnsent();
        openDevice(env("THC_PORT_RESET_DEVICE"));
    }

    // A profile that asks for the care on the adapter-reset pair, with
    // `more` keys after, and the device's end of the pair open; returns the
    // settings file's path.
    std::string careOnResetPair(const std::string &stem, const std::string &more = "")
    {
        std::string ini = nameProfile(stem, autoConnectIni(env("THC_PORT_RESET")) + more);
        openDevice(env("THC_PORT_RESET_DEVICE"));
        return ini;
    }

    // A new load of the plug-in, spied on and handed the callbacks.
    void loadAgain()
    {
        thcUnloadPlugin(&plugin);
        std::string error;
        ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
        ASSERT_TRUE(spyOnSerial(plugin.module));
        ASSERT_TRUE(spyOnLocks(plugin.module));
        thcHandCallbacks(plugin);
    }
    // Updates until the plug-in writes to `port`, which it does once the
    // attempt's thread has opened it and handed it over: the connection's
    // start, the configuration and the Update's frame.
    ::testing::AssertionResult opensAndStarts(const std::string &port)
    {
        unsigned long long before = spyBytesWrittenTo(port.c_str());
        if (!updateUntil(
                [&] {
                    Sleep(5);
                    return spyBytesWrittenTo(port.c_str()) > before;
                },
                100000))
            return ::testing::AssertionFailure() << "never opened; status " << status();
        std::string got = sent();
        if (got != cfgSequence + std::string(defaultFrame))
            return ::testing::AssertionFailure() << "not the configuration and a frame: " << got;
        return ::testing::AssertionSuccess();
    }

    // COM ports the plug-in opened on other threads than this one: its
    // link's attempts.
    static int attemptOpens() { return spyPortOpensBy(0) - spyPortOpensBy(GetCurrentThreadId()); }

    // Updates until an attempt waits at the spy's gate.
    ::testing::AssertionResult attemptHeld()
    {
        if (updateUntil(
                [&] {
                    Sleep(5);
                    return spyHeldOpens() == 1;
                },
                100000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no attempt began; status " << status();
    }

    // Loads the plug-in again, once the last one has really gone (an attempt
    // in flight holds it until it ends), and names the profile `stem`.
    void reload(const std::string &stem)
    {
        thcUnloadPlugin(&plugin);
        std::string dll = env("THC_PLUGIN_DLL");
        ASSERT_TRUE(waitFor([&] { return GetModuleHandleA(dll.c_str()) == nullptr; }, true))
            << "the plug-in stayed loaded";
        std::string error;
        ASSERT_TRUE(thcLoadPlugin(dll.c_str(), &plugin, &error)) << error;
        ASSERT_TRUE(spyOnSerial(plugin.module));
        ASSERT_TRUE(spyOnLocks(plugin.module));
        thcHandCallbacks(plugin);
        plugin.SetProName(testFile(stem + ".xml").c_str());
    }
};

// A settings file that asks for the link's care on `port`.
std::string autoConnectIni(const std::string &port)
{
    return "[THC-Config]\r\nAutoConectar=1\r\nPuerto=" + port + "\r\n";
}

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
    std::string ini = careOnResetPair("care");
    plugin.InitControl();
    // No attempt may begin before the host has started the plug-in; one
    // begun would reach the spy within an interval, and is counted as it
    // begins, not when its port is open.
    spyHoldOpens(true);
    for (int i = 0; i < 3; ++i)
        plugin.Update();
    pumpFor(reconnectEveryMs);
    EXPECT_TRUE(spyPortTriesElsewhere().empty()) << "an attempt began before the host started";
    spyHoldOpens(false);
    plugin.PostInitControl();
    // The first Update starts the attempt; the port opens on a thread of its
    // own, and an Update after that sends the configuration.
    ASSERT_TRUE(opensAndStarts(port)) << port;
    // The window opened on a running link: its port list probes every port
    // (under Wine the one in use too), and shows the link's.
    plugin.Config();
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(comboChoice(control(ctlPortList)), port);
    ASSERT_NE(spyOpenPort(), INVALID_HANDLE_VALUE) << "the link's handle is not the one open";
    const int opensHere = spyPortOpensBy(GetCurrentThreadId());
    ASSERT_TRUE(deviceSays("V:101.5\n"));
    ASSERT_FALSE(voltagesSet().empty());
    EXPECT_EQ(voltagesSet().back(), 101.5);

    // The adapter resets: the link drops in the next Update and is retried,
    // as the status line says.
    ASSERT_TRUE(pullAdapter(port));
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE);
    printf("while the port is gone the status reads \"%s\"\n", status().c_str());
    EXPECT_TRUE(status() == "Reconectando " + port + " (fallo al escribir)" ||
                status() == "Reconectando " + port + " (puerto perdido)" ||
                status() == "Reconectando " + port + " (fallo al leer)")
        << status();

    // Updates go on while it is gone, several attempts' worth (at least two
    // and a half intervals and three Updates, however slow the machine). How
    // long each takes is the benchmark's to measure; it is only printed here.
    DWORD start = GetTickCount();
    int updates = 0;
    double slowest = 0;
    while (updates < 3 || GetTickCount() - start < 5 * reconnectEveryMs / 2) {
        double before = thcNowMs();
        plugin.Update();
        slowest = std::max(slowest, thcNowMs() - before);
        ++updates;
        thcPumpMessages(0);
        Sleep(1);
    }
    printf("%d Updates in %.1f s with the port gone, the slowest %.2f ms\n", updates,
           (GetTickCount() - start) / 1000.0, slowest);
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE);

    // Back under the same name: the next attempt opens it, with the
    // configuration again, then frames, and the DRO follows the new line.
    plugBack();
    ASSERT_TRUE(opensAndStarts(port)) << "after the reset";
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    ASSERT_TRUE(deviceSays("V:88\n"));
    EXPECT_EQ(voltagesSet().back(), 88);
    EXPECT_EQ(spyPortOpensBy(GetCurrentThreadId()), opensHere)
        << "an Update opened the port itself";

    // Desconectar during an outage ends the retrying: the port comes back
    // and stays closed.
    ASSERT_TRUE(pullAdapter(port));
    click(idDisconnect);
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");
    resetPair("THC_REPLUG_TRIGGER");
    dropUnsent();
    const size_t triesBefore = spyPortTriesElsewhere().size();
    start = GetTickCount();
    while (GetTickCount() - start < 5 * reconnectEveryMs / 2) { // attempts' worth
        plugin.Update();
        thcPumpMessages(0);
        Sleep(5);
    }
    EXPECT_EQ(spyPortTriesElsewhere().size(), triesBefore) << "an attempt after Desconectar";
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
    reload("careremember");
    plugin.PostInitControl();
    sent();
    EXPECT_TRUE(opensAndStarts(port)) << "at the next start";
}

// Without AutoConectar=1, or with a port that is not a COM port, nothing
// opens at start; without any key of the care the saved keys are the seven.
TEST_F(PluginLinkCare, WithoutTheKeysOrWithBadValuesNothingOpensAtStart)
{
    std::string port = env("THC_PORT_PLUGIN");
    // A value that is there but cannot be used is said at start; one far
    // too long for the status line shows by its start.
    auto notValid = [](const std::string &key, const std::string &value) {
        return key + " no valido: " + (value.size() <= 24 ? value : value.substr(0, 21) + "...");
    };
    const std::string longPort = port + std::string(300, '1'), longOn = std::string(300, '1');
    const struct {
        std::string keys, told;
    } cases[] = {
        {"", "Desconectado"},
        {"Puerto=" + port + "\r\n", "Desconectado"},
        {"AutoConectar=yes\r\nPuerto=" + port + "\r\n", notValid("AutoConectar", "yes")},
        {"AutoConectar=1\r\nPuerto=LPT1\r\n", notValid("Puerto", "LPT1")},
        {"AutoConectar=1\r\nPuerto=COM0\r\n", notValid("Puerto", "COM0")},
        {"AutoConectar=1\r\nPuerto=" + longPort + "\r\n", notValid("Puerto", longPort)},
        {"AutoConectar=1\r\nPuerto=NUL\r\n", notValid("Puerto", "NUL")},
        {"AutoConectar=" + longOn + "\r\nPuerto=" + port + "\r\n",
         notValid("AutoConectar", longOn)},
        {"SinDatos=-1\r\n", notValid("SinDatos", "-1")},
        {"SinDatos=1e9\r\n", notValid("SinDatos", "1e9")},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string &keys = c.keys, &told = c.told;
        if (n++)
            loadAgain();
        std::string stem = "carebad" + std::to_string(n);
        std::string ini = nameProfile(stem, "[THC-Config]\r\n" + keys);
        plugin.PostInitControl();
        DWORD start = GetTickCount();
        while (GetTickCount() - start < reconnectEveryMs + reconnectEveryMs / 5) { // past a retry
            plugin.Update();
            Sleep(5);
        }
        EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << keys;
        EXPECT_TRUE(spyPortTriesElsewhere().empty()) << keys;
        plugin.Config();
        windowTicks();
        EXPECT_EQ(status(), told) << keys;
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
    nameProfile("caresilent", "[THC-Config]\r\nSinDatos=0.3\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:120\n"));
    ASSERT_EQ(voltagesSet().back(), 120);
    // Updates, each frame taken off the line, until the silence shows. A
    // loaded machine may have shown one before the line came: counted from here.
    const auto zerosBefore = zeros();
    ASSERT_TRUE(zeroedOnce(zerosBefore));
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

// A silence already shown goes on through a new connection on which the THC
// stays silent: the time is not begun again, so DRO 1000 is not set to 0 a
// second time and the status line keeps telling it, until a line comes.
TEST_F(PluginLinkCare, ASilenceShownLastsThroughAReconnect)
{
    std::string port = env("THC_PORT_PLUGIN");
    const DWORD silenceMs = 300;
    nameProfile("caresilentreconnect", "[THC-Config]\r\nSinDatos=0.3\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:120\n"));
    const auto zerosBefore = zeros(); // a loaded machine may have shown one before the line
    ASSERT_TRUE(zeroedOnce(zerosBefore));
    const std::string silent = "Sin datos del THC (" + port + ")";
    windowTicks();
    ASSERT_EQ(status(), silent);

    click(idConnect); // a new connection; the THC stays silent
    const DWORD reconnectedBy = GetTickCount();
    plugin.Update();
    windowTicks();
    EXPECT_EQ(status(), silent) << "right after the reconnect";
    // Updates, each frame taken off the line, until three have come twice
    // the SinDatos time after the reconnect: a time begun again shows in
    // them, however slowly the machine gets there.
    int late = 0;
    ASSERT_TRUE(updateUntil(
        [&] {
            sent();
            Sleep(5);
            if (GetTickCount() - reconnectedBy >= 2 * silenceMs)
                ++late;
            return late > 3;
        },
        100000));
    EXPECT_EQ(zeros(), zerosBefore + 1) << "set to 0 again after the reconnect";
    windowTicks();
    EXPECT_EQ(status(), silent);
    ASSERT_TRUE(deviceSays("V:99\n"));
    EXPECT_EQ(voltagesSet().back(), 99);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

// The operator's Desconectar or Conectar while an attempt is in flight (its
// open held at the spy's gate): the attempt's port, once let through, is not
// kept, whichever came first, and Updates never wait for it.
TEST_F(PluginLinkCare, TheOperatorTakesOverFromAnAttemptInFlight)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("careinflight");
    plugin.Config(); // its port list opens every port, on this thread: not held
    ASSERT_TRUE(selectPort(port));
    spyHoldOpens(true);
    plugin.PostInitControl();
    ASSERT_TRUE(attemptHeld());
    for (int i = 0; i < 20; ++i)
        plugin.Update();
    EXPECT_EQ(spyOpenPorts(), 0);
    windowTicks();
    EXPECT_EQ(status(), "Reconectando " + port);

    // Desconectar waits for the attempt a bounded time, then goes on; the
    // port the attempt opens after that is closed again.
    click(idDisconnect);
    spyHoldOpens(false);
    ASSERT_TRUE(waitFor([&] { return attemptOpens() == 1 && spyOpenPorts() == 0; }, true))
        << "the attempt's port stayed open: " << spyOpenPorts() << " open";
    for (int i = 0; i < 20; ++i)
        plugin.Update();
    EXPECT_EQ(spyOpenPorts(), 0);
    EXPECT_EQ(sent(), "");
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");

    // Connected by the operator, the adapter resets, and the operator
    // presses Conectar while the retrying's attempt is in flight: the
    // operator's connection is the one kept, started once.
    click(idConnect);
    ASSERT_EQ(status(), "OK - " + port);
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame));
    spyHoldOpens(true);
    ASSERT_TRUE(pullAdapter(port));
    plugBack();
    ASSERT_TRUE(attemptHeld());
    click(idConnect);
    EXPECT_EQ(status(), "OK - " + port);
    spyHoldOpens(false);
    // Under Wine the attempt's open of a port in use succeeds (Windows
    // refuses it): then it is closed again at once.
    ASSERT_TRUE(waitFor([&] { return attemptOpens() == 2 && spyOpenPorts() == 1; }, true))
        << spyOpenPorts() << " ports open";
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame)) << "started once";
    ASSERT_TRUE(deviceSays("V:77\n"));
    EXPECT_EQ(voltagesSet().back(), 77);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

// An attempt begun before the operator's Conectar, still in flight when the
// operator's link drops by itself and its retrying begins: it belongs to the
// retrying the operator ended, so the port it opens is closed, not taken for
// the link. The care's port at start is COM21, the operator's the adapter
// pair, pulled to drop the link.
TEST_F(PluginLinkCare, AnAttemptFromBeforeTheOperatorsLinkIsNotKeptWhenThatLinkDrops)
{
    std::string carePort = env("THC_PORT_PLUGIN"), port = env("THC_PORT_RESET");
    nameProfile("careolderattempt", autoConnectIni(carePort));
    openDevice(env("THC_PORT_RESET_DEVICE"));
    plugin.Config(); // its port list opens every port, on this thread: not held
    ASSERT_TRUE(selectPort(port));
    spyHoldOpens(true);
    plugin.PostInitControl();
    ASSERT_TRUE(attemptHeld());
    click(idConnect); // waits for the held attempt a bounded time, then opens the port
    ASSERT_EQ(status(), "OK - " + port);
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame));
    ASSERT_TRUE(pullAdapter(port));

    // Let through, the attempt opens its port and comes to its keep step
    // (the care's lock inside the link's, on its thread).
    const int keepSteps = spyNestingsEndedElsewhere();
    spyHoldOpens(false);
    ASSERT_TRUE(waitFor([&] { return spyNestingsEndedElsewhere() > keepSteps; }, true))
        << "the attempt never came to its keep step";
    EXPECT_EQ(attemptOpens(), 1);
    // Its port is closed right after that step, or, kept, gets the next
    // Update's configuration and frame.
    const unsigned long long carePortHad = spyBytesWrittenTo(carePort.c_str());
    ASSERT_TRUE(updateUntil(
        [&] {
            Sleep(5);
            return spyOpenPorts() == 0 || spyBytesWrittenTo(carePort.c_str()) > carePortHad;
        },
        10000))
        << spyOpenPorts() << " ports open";
    EXPECT_EQ(spyOpenPorts(), 0) << "the attempt's " << carePort << " was kept";
    for (int i = 0; i < 5; ++i)
        plugin.Update();
    EXPECT_EQ(spyBytesWrittenTo(carePort.c_str()), carePortHad) << "sent on " << carePort;
    windowTicks();
    EXPECT_TRUE(startsWith(status(), "Reconectando " + port)) << status();
    plugBack();
}

// StopPlug, or an unload without it, while an attempt is in flight: the
// attempt's port does not stay open, and the plug-in's code stays until the
// attempt has ended.
TEST_F(PluginLinkCare, StopOrUnloadDuringAnAttemptLeavesNoPortOpen)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("carestop");
    spyHoldOpens(true);
    plugin.PostInitControl();
    ASSERT_TRUE(attemptHeld());
    plugin.StopPlug();
    spyHoldOpens(false);
    ASSERT_TRUE(waitFor([&] { return attemptOpens() == 1 && spyOpenPorts() == 0; }, true))
        << "after StopPlug: " << spyOpenPorts() << " open";

    reload("carestop");
    spyHoldOpens(true);
    plugin.PostInitControl();
    ASSERT_TRUE(attemptHeld());
    // Unloaded while the attempt waits: the attempt holds the plug-in, opens
    // the port when let through, and its end unloads the plug-in, which
    // closes the port.
    thcUnloadPlugin(&plugin);
    std::string dll = env("THC_PLUGIN_DLL");
    EXPECT_NE(GetModuleHandleA(dll.c_str()), nullptr) << "unloaded under the attempt";
    spyHoldOpens(false);
    ASSERT_TRUE(waitFor(
        [&] { return GetModuleHandleA(dll.c_str()) == nullptr && spyOpenPorts() == 0; }, true))
        << spyOpenPorts() << " open, plug-in "
        << (GetModuleHandleA(dll.c_str()) ? "loaded" : "gone");
    EXPECT_EQ(attemptOpens(), 1);
}

// A Conectar from the window before the first Update, with a Puerto to open
// at start: the operator's link is the one kept, and nothing is retried.
TEST_F(PluginLinkCare, AConectarBeforeTheFirstUpdateIsKept)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("careearly", autoConnectIni(port));
    openDevice(env("THC_PORT_DEVICE"));
    plugin.PostInitControl();
    ASSERT_TRUE(connectTo(port));
    const int opensHere = spyPortOpensBy(GetCurrentThreadId());
    plugin.Update();
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame));
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 3 * reconnectEveryMs / 2) { // past when an attempt would come
        plugin.Update();
        Sleep(5);
    }
    EXPECT_EQ(spyPortOpensBy(0), opensHere) << "an attempt opened the port beside the link";
    EXPECT_TRUE(spyPortTriesElsewhere().empty()) << "an attempt began beside the link";
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

// SinDatos through an outage: the adapter is pulled after a voltage, and
// DRO 1000 goes to 0 once nothing has come for that long, as for a THC that
// stopped talking on a port that stays; the next line sets it again.
TEST_F(PluginLinkCare, AnOutageIsASilenceToo)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("careoutagesilent", "SinDatos=0.3\r\n");
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    ASSERT_TRUE(deviceSays("V:101.5\n"));
    ASSERT_EQ(voltagesSet().back(), 101.5);
    resetPair("THC_UNPLUG_TRIGGER");
    deviceClose(&device);
    // At least ten times the 0.3 s, counted in Updates that each wait 5 ms.
    ASSERT_TRUE(updateUntil(
        [&] {
            Sleep(5);
            return voltagesSet().back() == 0.0;
        },
        600))
        << "DRO 1000 kept " << voltagesSet().back() << " through the outage";
    EXPECT_EQ(spyOpenPort(), INVALID_HANDLE_VALUE) << "still gone";
    plugBack();
    ASSERT_TRUE(opensAndStarts(port));
    ASSERT_TRUE(deviceSays("V:88\n"));
    EXPECT_EQ(voltagesSet().back(), 88);
    std::vector<double> v = voltagesSet();
    EXPECT_EQ(std::count(v.begin(), v.end(), 0.0), 1) << "set to 0 once";
}

// The attempt's thread hands the port back to the link after an Update took
// the link's facts and before it looks at them: the spy lets the held
// attempt through at exactly that point. The link that works is not taken
// for one that closed by itself: no "Reconectando" on it, no attempt beside it.
TEST_F(PluginLinkCare, ALinkTakenBackWhileUpdateLooksIsNotRetried)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("careinterleave");
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    ASSERT_TRUE(spyKnowsLockPair()) << "the attempt's hand-over took no lock inside another";
    plugin.Config();
    ASSERT_TRUE(pullAdapter(port));
    plugBack();
    spyHoldOpens(true);
    ASSERT_TRUE(attemptHeld());
    const int handedOver = spyNestingsEndedElsewhere();
    spyBeforeInnerAfterOuter(
        GetCurrentThreadId(),
        [](void *count) {
            int before = *static_cast<int *>(count);
            spyHoldOpens(false);
            waitFor([&] { return spyNestingsEndedElsewhere() > before; });
        },
        const_cast<int *>(&handedOver));
    plugin.Update();
    ASSERT_GT(spyNestingsEndedElsewhere(), handedOver) << "the attempt was not handed over";
    ASSERT_EQ(spyOpenPorts(), 1);
    const int opensSoFar = attemptOpens();
    // Past when a retry would come: every Update is one more chance for it.
    // The device reads each frame, so the pair never fills and no write goes
    // out short.
    DWORD start = GetTickCount();
    int updates = 0;
    while (updates < 3 || GetTickCount() - start < 3 * reconnectEveryMs) {
        plugin.Update();
        ++updates;
        sent();
        Sleep(5);
    }
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(attemptOpens(), opensSoFar) << "the care opened the port beside a working link";
    ASSERT_TRUE(deviceSays("V:66\n"));
    EXPECT_EQ(voltagesSet().back(), 66);
}

// The host's callbacks ask the lock spy whether their thread holds one of
// the plug-in's locks, and the fixture fails a test with any such call:
// here the host's SetDRO runs on the attempt's thread in its keep step,
// with the link's lock held, and is counted.
TEST_F(PluginLinkCare, ACallbackUnderAPluginLockIsCounted)
{
    careOnResetPair("carecallbackcount");
    volatile LONG called = 0;
    spyAfterReleaseElsewhere(
        [](void *flag) {
            thcHostCallSetDro(droArcVoltage, 1.0);
            InterlockedExchange(static_cast<volatile LONG *>(flag), 1);
        },
        const_cast<LONG *>(&called));
    plugin.PostInitControl();
    plugin.Update(); // begins the attempt
    ASSERT_TRUE(waitFor([&] { return called != 0; }, true)) << "no attempt came to its keep step";
    EXPECT_EQ(thcHostTakeCallsUnderLock(), 1);
}

// A cut log that stopped stays on the status line through an outage and the
// reconnection, until the operator presses a button.
TEST_F(PluginLinkCare, AStoppedCutLogStaysShownThroughAnOutage)
{
    std::string port = env("THC_PORT_RESET");
    // A folder that is not there: the log cannot be opened (code 3).
    std::string log = testFile("no-such-folder\\cuts.csv");
    careOnResetPair("carelogstop", "ArcLog=" + log + "\r\n");
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    plugin.Config();
    windowTicks();
    const std::string stopped = "Registro de arco detenido (codigo 3)";
    EXPECT_EQ(status(), stopped);
    ASSERT_TRUE(pullAdapter(port));
    EXPECT_NE(status().find("; " + stopped), std::string::npos) << status();
    plugBack();
    ASSERT_TRUE(opensAndStarts(port));
    windowTicks();
    EXPECT_EQ(status(), stopped) << "after the link came back";
    click(idConnect); // the operator acts: the link state speaks again
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

// The window opened while the port is gone lists the port the care waits
// for; a Conectar that fails then says why and leaves the retrying on, and
// once the link is back the list holds its port.
TEST_F(PluginLinkCare, TheWindowDuringAnOutageKeepsThePortAndTheRetrying)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("careoutagewindow");
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    resetPair("THC_UNPLUG_TRIGGER");
    deviceClose(&device);
    ASSERT_TRUE(updateUntil([&] { return spyOpenPort() == INVALID_HANDLE_VALUE; }, 1000));
    plugin.Config(); // made while the port is gone
    windowTicks();
    ASSERT_TRUE(startsWith(status(), "Reconectando " + port)) << status();
    EXPECT_EQ(comboChoice(control(ctlPortList)), port) << "the port the care waits for";
    click(idConnect);
    windowTicks();
    EXPECT_TRUE(startsWith(status(), "Error: " + port + " no existe; Reconectando " + port))
        << status();

    plugBack();
    ASSERT_TRUE(opensAndStarts(port)) << "the retrying ended with the failed Conectar";
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(comboChoice(control(ctlPortList)), port);
    click(idConnect); // a Conectar on the linked port opens it anew
    EXPECT_EQ(status(), "OK - " + port);
}

// Values of the care's keys that cannot be used are said once, at start; a
// decimal comma is read as every number of the file is.
TEST_F(PluginLinkCare, KeysThatCannotBeUsedAreSaidAtStart)
{
    const struct {
        const char *keys;
        const char *status;
    } cases[] = {
        {"AutoConectar=1\r\nPuerto=COM21:\r\n", "Puerto no valido: COM21:"},
        {"AutoConectar=1\r\nPuerto=\\\\.\\COM21\r\n", "Puerto no valido: \\\\.\\COM21"},
        {"AutoConectar=1\r\nPuerto=COM021\r\n", "Puerto no valido: COM021"},
        {"SinDatos=1.5s\r\n", "SinDatos no valido: 1.5s"},
        {"SinDatos=1,5\r\n", "Desconectado"},
    };
    int n = 0;
    for (const auto &c : cases) {
        if (n++)
            loadAgain();
        nameProfile("carekeys" + std::to_string(n), std::string("[THC-Config]\r\n") + c.keys);
        plugin.PostInitControl();
        plugin.Update();
        plugin.Config();
        windowTicks();
        EXPECT_EQ(status(), c.status) << c.keys;
        windowTicks(2);
        EXPECT_EQ(status(), c.status) << "stands until the operator acts";
        click(idDisconnect);
        windowTicks();
        EXPECT_EQ(status(), "Desconectado") << c.keys;
    }

    // SinDatos=0,3 is 0.3 s: a silent THC shows.
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("carecomma", "[THC-Config]\r\nSinDatos=0,3\r\n");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:120\n"));
    ASSERT_TRUE(updateUntil(
        [&] {
            sent();
            Sleep(5);
            return voltagesSet().back() == 0.0;
        },
        600))
        << "SinDatos=0,3 was not read as 0.3 s";
}

// After a drop the first attempt comes an interval later, not at once, and
// each next one an interval after the last: read off when the attempts began.
TEST_F(PluginLinkCare, AttemptsComeAnIntervalApartFromTheDrop)
{
    std::string port = env("THC_PORT_RESET");
    nameProfile("careinterval", autoConnectIni(port));
    ASSERT_TRUE(spyOnLinks(plugin.module));
    openDevice(env("THC_PORT_RESET_DEVICE"));
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    const size_t atStart = spyPortTriesElsewhere().size();
    resetPair("THC_UNPLUG_TRIGGER");
    deviceClose(&device);
    DWORD dropBegan = 0;
    ASSERT_TRUE(updateUntil(
        [&] {
            DWORD before = GetTickCount();
            plugin.Update();
            dropBegan = before;
            return spyLinksClosed() > 0;
        },
        1000));
    // Three attempts, each an interval's wait: counted in Updates, each of
    // at least stepMs, so the intervals take at most attempts *
    // reconnectEveryMs / stepMs of them; the limit is a guard ten times that.
    const int attempts = 3, stepMs = 5;
    const int guardUpdates = 10 * attempts * reconnectEveryMs / stepMs;
    std::vector<DWORD> tries;
    ASSERT_TRUE(updateUntil(
        [&] {
            Sleep(stepMs);
            tries = spyPortTriesElsewhere();
            return tries.size() >= atStart + attempts;
        },
        guardUpdates))
        << tries.size() - atStart << " attempts";
    DWORD last = dropBegan;
    for (size_t i = atStart; i < atStart + attempts; ++i) {
        EXPECT_GE(tries[i] - last, static_cast<DWORD>(reconnectEveryMs))
            << "attempt " << i - atStart + 1 << " came " << tries[i] - last << " ms after "
            << (i == atStart ? "the drop" : "the one before");
        last = tries[i];
    }
    resetPair("THC_REPLUG_TRIGGER");
}

// Conectar while an attempt is held past the operator's wait, then the link
// drops again: when the attempt goes on at last, it belongs to a retrying the
// operator ended and is not kept; the retrying of the new drop opens anew.
TEST_F(PluginLinkCare, AnAttemptTheOperatorOvertookIsNotKeptByALaterRetrying)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("careovertaken");
    plugin.PostInitControl();
    ASSERT_TRUE(opensAndStarts(port));
    plugin.Config();
    ASSERT_TRUE(selectPort(port));
    ASSERT_TRUE(pullAdapter(port));
    plugBack();
    spyHoldOpens(true);
    ASSERT_TRUE(attemptHeld());
    click(idConnect); // waits for the held attempt, then opens the port itself
    ASSERT_TRUE(startsWith(status(), "OK - " + port)) << status();
    ASSERT_TRUE(pullAdapter(port));
    plugBack();
    spyHoldOpens(false);
    ASSERT_TRUE(waitFor([] { return spyOpenPorts() == 0; }, true))
        << "the overtaken attempt's port was kept";
    ASSERT_TRUE(opensAndStarts(port)) << "the new retrying";
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

// The attempt is paused inside its keep step (its port taken, the link not
// yet let go) while the operator presses Conectar: the operator's open waits
// for the link, then replaces the attempt's connection. One port stays open,
// the operator's.
TEST_F(PluginLinkCare, TheOperatorsConectarWaitsForAnAttemptBeingKept)
{
    std::string port = env("THC_PORT_RESET");
    careOnResetPair("carekeeping");
    plugin.Config(); // its port list opens every port, on this thread
    ASSERT_TRUE(selectPort(port));
    struct Pause {
        DWORD operatorThread;
        volatile LONG entered, clicked;
    } pause = {GetCurrentThreadId(), 0, 0};
    spyAfterReleaseElsewhere(
        [](void *context) {
            Pause *p = static_cast<Pause *>(context);
            InterlockedExchange(&p->entered, 1);
            // Until the operator's open waits for the link, or is done.
            waitFor([&] { return spyWaitsForLock(p->operatorThread) || p->clicked; });
        },
        &pause);
    plugin.PostInitControl();
    ASSERT_TRUE(updateUntil(
        [&] {
            Sleep(5);
            return pause.entered != 0;
        },
        100000))
        << "no attempt came to its keep step";
    click(idConnect);
    // The attempt's port was open before it paused: a second connection
    // beside the operator's would show at once.
    EXPECT_EQ(spyOpenPorts(), 1);
    InterlockedExchange(&pause.clicked, 1);
    EXPECT_EQ(spyOpenPort(), spyPortOpenedBy(GetCurrentThreadId()))
        << "the link holds the attempt's handle, not the operator's";
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + std::string(defaultFrame)) << "the operator's connection";
}

} // namespace
