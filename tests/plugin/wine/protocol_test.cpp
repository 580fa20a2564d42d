// The exchange with the device on Update, over a real COM port pair.
#include "../frame_text.h"
#include "arc_log_format.h"
#include "fixture.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

namespace {

using PluginProtocol = PluginHost;

std::vector<int> numbersOf(ThcHostCall::Kind kind)
{
    std::vector<int> numbers;
    for (const ThcHostCall &c : thcHostLog())
        if (c.kind == kind)
            numbers.push_back(c.number);
    return numbers;
}

TEST_F(PluginProtocol, ConfigurationOncePerConnectionThenFramesFromTheHost)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("protocol");
    openDevice(env("THC_PORT_DEVICE"));
    thcHostSetDro(droVSetpoint, 99.9);
    thcHostSetDro(droStartDelay, 0.0005);
    thcHostSetDro(droIhs, -1.5);
    thcHostSetDro(droVelThc, 50);
    thcHostSetDro(droVelProbe, 100);
    thcHostSetDro(droVelMinThc, 1);
    thcHostSetLed(ledProbe, 1);
    thcHostSetLed(ledArranca, 0);
    thcHostSetLed(ledReturn, 0);
    thcHostSetLed(ledTransfer, 5); // any non-zero value is on
    thcHostSetLed(1004, 1);        // not one the plug-in reads
    thcHostSetLed(ledThc, 1);

    // Disconnected: no host reads, nothing on the line.
    plugin.Update();
    EXPECT_TRUE(thcHostLog().empty());
    EXPECT_EQ(sent(), "");

    ASSERT_TRUE(connectTo(port)) << status();
    const std::string frame = "99,0,-750,198,100,5998,1,0,1,0,0,1,0,0,0,0,0,0,0\n";
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + frame);
    // Pinned on purpose: the host's DROs and LEDs in the order the host expects them read.
    EXPECT_EQ(numbersOf(ThcHostCall::GetDRO),
              (std::vector<int>{1006, 1001, 1002, 1003, 1004, 1007}));
    EXPECT_EQ(numbersOf(ThcHostCall::GetLED), (std::vector<int>{1000, 1001, 1002, 1003, 1005}));
    // Every DRO is read before the first LED.
    ASSERT_EQ(thcHostLog().size(), 11u);
    EXPECT_EQ(thcHostLog()[5].kind, ThcHostCall::GetDRO);
    EXPECT_EQ(thcHostLog()[6].kind, ThcHostCall::GetLED);

    plugin.Update();
    plugin.Update();
    EXPECT_EQ(sent(), frame + frame);

    // A new connection starts over with the configuration.
    click(idDisconnect);
    EXPECT_EQ(status(), "Desconectado");
    thcHostClearLog();
    plugin.Update();
    EXPECT_TRUE(thcHostLog().empty());
    ASSERT_TRUE(connectTo(port));
    plugin.Update();
    EXPECT_EQ(sent(), cfgSequence + frame);

    // The values last read from the host are what the stop saves.
    std::string ini = testFile("protocol.ini");
    plugin.StopPlug();
    EXPECT_EQ(fileLines(ini),
              (std::vector<std::string>{"[THC-Config]", "VSetpoint=99.900", "StartDelay=0.001",
                                        "IHS=-1.500", "VelTHC=50.000", "VelProbe=100.000",
                                        "VelMinTHC=1.000", "StepsPerMM=500.000"}));
    plugin.Update();
    EXPECT_EQ(sent(), "");
}

TEST_F(PluginProtocol, LoadedSettingsReachTheDeviceWithoutHostCallbacks)
{
    // Empty, non-numeric, fractional and out-of-range values in the file.
    nameProfile("loaded", "[THC-Config]\r\nVSetpoint=abc\r\nStartDelay=\r\nIHS=2.5\r\nVelTHC=50\r\n"
                          "StepsPerMM=100\r\nProbeEnable=0.9\r\nTransfer=2\r\nTHCEnable=-1.7\r\n"
                          "InvReady=1\r\nInvDir=1e30\r\nInvProbeEnable=-7\r\n");
    thcHandCallbacks(plugin, {true, false, false, false});
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    EXPECT_EQ(sent(),
              "CFG:START_IN,NORMAL\nCFG:START_OUT,NORMAL\nCFG:READY,INVERTED\nCFG:DOWN_IN,NORMAL\n"
              "CFG:UP_IN,NORMAL\nCFG:PROBE,NORMAL\nCFG:STEP_IN,NORMAL\nCFG:STEP_OUT,NORMAL\n"
              "CFG:DIR_IN,NORMAL\nCFG:DIR_OUT,INVERTED\nCFG:PROBEEN,INVERTED\nCFG:SAVE\n"
              "0,500,250,198,142,942,0,1,2,1,0,-1,0,1,-7,2147483647,0,0,0\n");
    EXPECT_EQ(txView(), "0,500,250,50%,70%,10%,0,1,2,1,0,-1,0,0,0,0,0,0,0");
}

TEST_F(PluginProtocol, TelemetryReachesDro1000InOrder)
{
    nameProfile("telemetry");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    sent();

    ASSERT_TRUE(deviceSays("V:123.4\n"));
    EXPECT_EQ(voltagesSet(), std::vector<double>{123.4});
    EXPECT_DOUBLE_EQ(thcHostDro(droArcVoltage), 123.4);

    // A negative figure or no marker leaves the DRO alone; a marker before no
    // number reads 0; everything arrives in order.
    thcHostClearLog();
    ASSERT_TRUE(deviceSays("ARC V:95,OK\r\nV:-3\nv:12\n\nV:12 V:13\nV: volts\nV:100\r\nV:1e999\n"));
    EXPECT_EQ(voltagesSet(), (std::vector<double>{95, 12, 0, 100}));
    windowTicks();
    EXPECT_EQ(rxView(), "V:1e999");

    // An empty line changes nothing; a partial line waits for its end.
    ASSERT_TRUE(deviceSays("\nV:4"));
    windowTicks();
    EXPECT_EQ(rxView(), "V:1e999");
    ASSERT_TRUE(deviceSays("2\r\n"));
    windowTicks();
    EXPECT_EQ(rxView(), "V:42"); // the carriage return is not shown
    EXPECT_DOUBLE_EQ(thcHostDro(droArcVoltage), 42);
}

TEST_F(PluginProtocol, ALineCutByADisconnectIsNotPartOfTheNextConnection)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("cutline");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:14"));
    click(idDisconnect);
    ASSERT_TRUE(connectTo(port));
    ASSERT_TRUE(deviceSays("V:139.8\n"));
    EXPECT_EQ(voltagesSet(), std::vector<double>{139.8});
    windowTicks();
    EXPECT_EQ(rxView(), "V:139.8");
}

TEST_F(PluginProtocol, SpeedsBelowZeroOrNotANumberGoOutAsTheSlowest)
{
    nameProfile("speeds");
    openDevice(env("THC_PORT_DEVICE"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double velTHC, velProbe, velMinTHC;
        const char *frameSpeeds, *txSpeeds;
    } cases[] = {
        {-5, nan, -0.5, "14842,14842,14842", "0%,0%,0%"},
        {0, 100, 150, "14842,100,100", "0%,100%,100%"},
    };
    for (const auto &c : cases) {
        Settings shown = defaultSettings();
        shown.cfgVelTHC = c.velTHC;
        shown.cfgVelProbe = c.velProbe;
        shown.cfgVelMinTHC = c.velMinTHC;
        thcHostShowSettings(shown);
        ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
        plugin.Update();
        std::string out = sent();
        EXPECT_EQ(out.substr(out.find("CFG:SAVE\n") + 9),
                  withFields(defaultFrame, 3, c.frameSpeeds));
        windowTicks();
        EXPECT_EQ(txView(), withFields(defaultTxView, 3, c.txSpeeds));
    }
}

TEST_F(PluginProtocol, OneUpdateTakesAtMost512QueuedBytes)
{
    nameProfile("burst");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    sent();

    // 100 lines of 10 bytes: 51 whole lines fit in 512 bytes.
    std::string burst;
    for (int i = 0; i < 100; ++i)
        burst += "V:" + std::to_string(1000000 + i) + "\n";
    deviceWrite(device, burst);
    // All of it waiting in the plug-in's receive queue.
    ASSERT_TRUE(waitFor([&] { return pluginQueued() >= static_cast<long>(burst.size()); }))
        << "the plug-in's queue holds " << pluginQueued() << " of " << burst.size() << " bytes";
    thcHostClearLog();
    plugin.Update();
    auto volts = voltagesSet();
    ASSERT_EQ(volts.size(), 51u);
    EXPECT_EQ(volts.front(), 1000000);
    EXPECT_EQ(volts.back(), 1000050);

    thcHostClearLog();
    plugin.Update();
    volts = voltagesSet();
    ASSERT_EQ(volts.size(), 49u); // the rest, then the queue is empty
    EXPECT_EQ(volts.back(), 1000099);
}

TEST_F(PluginProtocol, DeviceHangingUpClosesTheLinkAndTheHostGoesOn)
{
    std::string log = testFile("hangup.csv");
    DeleteFileA(log.c_str());
    nameProfile("hangup", "[THC-Config]\r\n" + std::string(arcLogKey) + "=" + log + "\r\n");
    ASSERT_TRUE(connectTo(env("THC_PORT_HANGUP")));
    HANDLE remote = deviceOpen(env("THC_PORT_HANGUP_DEVICE").c_str());
    ASSERT_NE(remote, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(deviceSays("V:77\n", remote));
    EXPECT_DOUBLE_EQ(thcHostDro(droArcVoltage), 77);
    deviceClose(&remote);

    // The driver script ends the pair when this file appears.
    HANDLE trigger = CreateFileA(env("THC_HANGUP_TRIGGER").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(trigger, INVALID_HANDLE_VALUE);
    CloseHandle(trigger);

    // The host keeps calling Update; the first failed write or read closes
    // the link, and the window's next tick shows it. The pair ends when the
    // script sees the file: a tick at a time, a minute at most.
    for (int i = 0; i < 600 && status() != "Desconectado"; ++i) {
        plugin.Update();
        windowTicks();
    }
    EXPECT_EQ(status(), "Desconectado");
    EXPECT_EQ(txView(), "(sin conexion)");
    EXPECT_EQ(rxView(), "(sin conexion)");
    thcHostClearLog();
    plugin.Update();
    EXPECT_TRUE(thcHostLog().empty());
    // The cut log's block was ended then, not only when the plug-in stops.
    std::vector<std::string> rows = fileLines(log);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find(",#hangup"), std::string::npos) << rows.back();
}

// The Linux side's view of a port's line settings ("stty -a"), which the
// driver script writes on request; "" when it did not answer in a minute.
std::string sttyOfPluginPort()
{
    std::string request = env("THC_STTY_REQUEST"), answer = env("THC_STTY_ANSWER");
    DeleteFileA(answer.c_str());
    HANDLE h = CreateFileA(request.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    CloseHandle(h);
    if (!waitFor([&] { return GetFileAttributesA(answer.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        return "";
    std::string text;
    for (const std::string &line : fileLines(answer))
        text += line + " ";
    return text;
}

// Another program's settings on `port`, as a terminal program may leave
// them: 9600 7E2, XON/XOFF both ways and RTS/CTS handshake.
void leaveForeignSettings(const std::string &port)
{
    HANDLE other = deviceOpen(port.c_str());
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(other, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutX = dcb.fInX = TRUE;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    EXPECT_TRUE(SetCommState(other, &dcb));
    deviceClose(&other);
}

TEST_F(PluginProtocol, LineSettingsWhateverTheLastProgramLeft)
{
    if (env("THC_STTY_REQUEST").empty())
        GTEST_SKIP() << "the driver script offers no stty of the port";
    std::string port = env("THC_PORT_PLUGIN");
    leaveForeignSettings(port);
    std::string before = sttyOfPluginPort();
    // What the port keeps for the next program (a pty always keeps 8 data
    // bits and no parity, whatever is asked).
    for (const char *left : {" cstopb ", " ixon ", " ixoff ", " crtscts "})
        ASSERT_NE(before.find(left), std::string::npos) << left << " in: " << before;

    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    // What the plug-in asked of the port. Pinned here on purpose, field by
    // field: the device's line, and no handshake or byte handling of any kind.
    const SerialSpy &spy = serialSpy();
    ASSERT_EQ(spy.commStates, 1);
    const DCB &dcb = spy.lastState;
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    // Reads return at once with what has arrived; a write waits 50 ms at most.
    ASSERT_EQ(spy.commTimeouts, 1);
    const COMMTIMEOUTS &t = spy.lastTimeouts;
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 50u);

    // The tty agrees (its line speed is checked above: under emulation this
    // Wine passes none to a pty).
    std::string tty = sttyOfPluginPort();
    for (const char *want :
         {" cs8 ", " -parenb ", " -cstopb ", " -ixon ", " -ixoff ", " -crtscts "})
        EXPECT_NE(tty.find(want), std::string::npos) << want << " in: " << tty;

    // An XOFF byte from the device is just noise on the line: the frames go on.
    plugin.Update();
    sent();
    // The Updates that took the byte (one or more) each sent a frame, and so
    // does the next.
    ASSERT_TRUE(deviceSays("\x13"));
    std::string frames = sent();
    ASSERT_FALSE(frames.empty());
    for (size_t at = 0; at < frames.size(); at += strlen(defaultFrame))
        EXPECT_EQ(frames.substr(at, strlen(defaultFrame)), defaultFrame);
    plugin.Update();
    EXPECT_EQ(sent(), defaultFrame);
}

// Bytes written to `port` before a write stalls, while nobody reads the
// other end: what the pty pair and the program linking it hold.
size_t pairCapacity(const std::string &port)
{
    HANDLE end = deviceOpen(port.c_str());
    if (end == INVALID_HANDLE_VALUE)
        return 0;
    const std::string block(4096, 'x');
    size_t total = 0;
    for (;;) {
        DWORD written = 0;
        WriteFile(end, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
        total += written;
        if (written < block.size())
            break;
    }
    deviceClose(&end);
    return total;
}

TEST_F(PluginProtocol, WriteThePortTakesOnlyPartOfClosesTheLinkWithItsReason)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("stalled");
    openDevice(env("THC_PORT_DEVICE"));
    // How much the pair holds before a write to the plug-in's end stalls,
    // measured from that end while nobody reads the other one.
    const size_t holds = pairCapacity(port);
    ASSERT_GT(holds, 0u);
    ASSERT_EQ(deviceRead(device, holds).size(), holds) << "the measuring bytes did not all come";
    ASSERT_TRUE(connectTo(port));
    // The device stops reading: once the pair's buffers are full, a write
    // times out part-way. Each Update adds a frame, so the frames that fill
    // the pair bound the wait, ten times over.
    const int fillingUpdates = static_cast<int>(holds / strlen(defaultFrame)) + 1;
    ASSERT_TRUE(
        updateUntil([] { return spyOpenPort() == INVALID_HANDLE_VALUE; }, 10 * fillingUpdates))
        << "the link was still open after " << 10 * fillingUpdates << " Updates; the pair holds "
        << holds << " bytes";
    windowTicks();
    EXPECT_EQ(status(), "Error: " + port + " no acepta datos");
    windowTicks(3); // the reason stays
    EXPECT_EQ(status(), "Error: " + port + " no acepta datos");
    EXPECT_EQ(txView(), "(sin conexion)");

    // Nothing followed the cut frame: every whole line is a line of ours,
    // and what is left is the start of a frame.
    std::string got = sent();
    for (int i = 0; i < 5; ++i)
        plugin.Update();
    got += sent();
    size_t cut = got.rfind('\n') + 1;
    std::string frame = defaultFrame;
    for (size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = got.substr(at, end + 1 - at);
        ASSERT_TRUE(line == frame || line.rfind("CFG:", 0) == 0) << "glued line: " << line;
    }
    EXPECT_LT(got.size() - cut, frame.size());
    EXPECT_EQ(frame.compare(0, got.size() - cut, got, cut, std::string::npos), 0)
        << got.substr(cut);

    // Conectar starts over.
    click(idConnect);
    EXPECT_EQ(status(), "OK - " + port);
    plugin.Update();
    EXPECT_NE(sent().find("CFG:SAVE\n" + frame), std::string::npos);
}

// Update on a thread of its own, its reads and writes slowed as on a busy
// driver, while the window's thread presses Conectar and Desconectar and,
// after each Desconectar, creates files, which take the numbers of the
// handles just closed. An Update that used the port's handle after the
// window closed it would write into them.
TEST_F(PluginProtocol, UpdateOnAnotherThreadNeverUsesAClosedPort)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("twothreads");
    openDevice(env("THC_PORT_DEVICE"));
    plugin.Config();
    ASSERT_TRUE(selectPort(port));

    spySlowIo(3);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        while (!stop) {
            plugin.Update();
            Sleep(0); // a disconnected Update returns at once: let the window's thread run
        }
    });
    std::vector<std::string> files;
    std::vector<HANDLE> held;
    std::string got;
    const int cycles = 100;
    for (int i = 0; i < cycles; ++i) {
        click(idConnect);
        if (status() != "OK - " + port) {
            ADD_FAILURE() << "Conectar " << i << " left the status " << status();
            break;
        }
        // One write of this connection has gone out, so Update is on to the next.
        unsigned long long before = spyBytesWrittenTo(port.c_str());
        if (!waitFor([&] { return spyBytesWrittenTo(port.c_str()) > before; }, true)) {
            ADD_FAILURE() << "connection " << i << ": no write reached " << port << " in a minute";
            break;
        }
        click(idDisconnect);
        for (HANDLE h : held)
            CloseHandle(h);
        held.clear();
        for (int k = 0; k < 4; ++k) {
            files.push_back(testFile("handle-" + std::to_string(i) + "-" + std::to_string(k)));
            HANDLE h = CreateFileA(files.back().c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << files.back();
            if (h != INVALID_HANDLE_VALUE)
                held.push_back(h);
        }
        got += sent(); // the pair never fills
    }
    stop = true;
    host.join();
    spySlowIo(0);
    for (HANDLE h : held)
        CloseHandle(h);

    int written = 0;
    for (const std::string &f : files) {
        WIN32_FILE_ATTRIBUTE_DATA a;
        ASSERT_TRUE(GetFileAttributesExA(f.c_str(), GetFileExInfoStandard, &a)) << f;
        if (a.nFileSizeLow != 0)
            ADD_FAILURE() << f << " received " << a.nFileSizeLow << " bytes";
        written += a.nFileSizeLow != 0;
        DeleteFileA(f.c_str());
    }
    EXPECT_EQ(written, 0) << "of " << files.size() << " files";
    // Each connection sent its configuration and then frames, all whole lines.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), '\n');
    std::string frame = defaultFrame;
    for (size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = got.substr(at, end + 1 - at);
        bool cfgLine = ("\n" + std::string(cfgSequence)).find("\n" + line) != std::string::npos;
        ASSERT_TRUE(line == frame || cfgLine) << "not a whole line of ours: " << line;
    }
}

// Where an Update on a thread of its own pauses, between two of its holds of
// the plug-in's locks, until the window's thread has pressed Conectar.
struct UpdateGap {
    HANDLE reached; // set by the Update's thread as it comes to the gap
    HANDLE goOn;    // set by the window's thread once Conectar is done
};

DWORD WINAPI updateOnItsThread(LPVOID plugin)
{
    static_cast<ThcPlugin *>(plugin)->Update();
    return 0;
}

void waitInGap(void *context)
{
    UpdateGap *gap = static_cast<UpdateGap *>(context);
    SetEvent(gap->reached);
    WaitForSingleObject(gap->goOn, 60000); // a guard: the test lets it go on
}

// Update on a thread of its own, and the operator's Conectar on the window's
// thread inside it, in each gap between two of the Update's holds of the
// plug-in's locks in turn, until an Update has no more. Whichever connection
// the Update's frame goes out on, the new connection starts with the twelve
// configuration lines, then frames.
TEST_F(PluginProtocol, AConectarInsideAnUpdateOnAnotherThreadStartsWithTheConfiguration)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("conectarinupdate");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    plugin.Update();
    const std::string frame = defaultFrame, start = cfgSequence + frame;
    ASSERT_EQ(sent(), start);

    UpdateGap gap = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                     CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_TRUE(gap.reached && gap.goOn);
    const int guardGaps = 100; // far more than an Update's holds
    int n = 1;
    for (; n < guardGaps; ++n) {
        SCOPED_TRACE("Conectar in gap " + std::to_string(n));
        ResetEvent(gap.reached);
        ResetEvent(gap.goOn);
        HANDLE thread =
            CreateThread(nullptr, 0, updateOnItsThread, &plugin, CREATE_SUSPENDED, nullptr);
        ASSERT_TRUE(thread);
        spyBetweenHolds(GetThreadId(thread), n, waitInGap, &gap);
        ResumeThread(thread);
        HANDLE either[] = {gap.reached, thread};
        DWORD woke = WaitForMultipleObjects(2, either, FALSE, 60000);
        if (woke == WAIT_OBJECT_0 + 1) { // the Update ended before gap n: each gap had its turn
            spyBetweenHolds(0, 0, nullptr, nullptr);
            CloseHandle(thread);
            EXPECT_EQ(sent(), frame);
            break;
        }
        if (woke != WAIT_OBJECT_0) {
            SetEvent(gap.goOn); // the plug-in must not be unloaded under it
            WaitForSingleObject(thread, 60000);
            FAIL() << "the Update neither came to the gap nor ended in a minute";
        }
        std::string before = sent(); // the old connection's, its Update paused
        click(idConnect);
        EXPECT_EQ(status(), "OK - " + port);
        SetEvent(gap.goOn);
        ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0) << "the Update never ended";
        CloseHandle(thread);
        plugin.Update();
        std::string got = sent();
        // The paused Update's frame went out on the old connection, or on the
        // new one after its configuration; the next Update's follows.
        if (before.empty()) {
            EXPECT_EQ(got, start + frame) << "the new connection's first bytes";
        } else {
            EXPECT_EQ(before, frame);
            EXPECT_EQ(got, start) << "the new connection's first bytes";
        }
    }
    EXPECT_GT(n, 1) << "the Update never came to a gap between its holds";
    EXPECT_LT(n, guardGaps);
    CloseHandle(gap.reached);
    CloseHandle(gap.goOn);
}

} // namespace
