// What the status line shows, measured as it is drawn: in the label's own
// font against the label's rectangle, not as the text the label holds.
#include "fixture.h"
#include "status_text.h"
#include "value_ranges.h"

#include <cfloat>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class PluginStatusLine : public PluginHost {};

// The plug-in's own composition, measured against the live label.
bool fitsLabel(const char *text, void *label)
{
    return drawnIn(static_cast<HWND>(label), text).whole();
}

// The longest warning the ranges can give: each number at its widest, and
// every row that it puts out of range.
std::string longestWarning()
{
    std::string longest;
    for (size_t i = 0; i < settingCount; ++i) {
        if (!settingRows[i].number)
            continue;
        for (double v : {-DBL_MAX, -2147483648.125}) {
            Settings s = defaultSettings();
            s.*settingRows[i].number = v;
            for (const ValueRange &range : valueRanges) {
                if (withinRange(range, range.value(s)))
                    continue;
                char text[statusTextSize];
                formatOutOfRange(range, s, text, sizeof text);
                std::string warning = "Aviso: " + std::string(text);
                if (warning.size() > longest.size())
                    longest = warning;
            }
        }
    }
    return longest;
}

// The worst lines there are, with the longest port name and the longest
// codes, composed by the plug-in's rules and drawn in the link window's
// label: every part shows whole, in its order.
TEST_F(PluginStatusLine, TheWorstLinesShowWholeInTheLabel)
{
    plugin.Config();
    HWND label = control(ctlStatus);
    ASSERT_TRUE(label);
    const std::string port = "COM256", warning = longestWarning();
    const std::string stopped = "Registro de arco detenido (codigo 4294967295)";
    const std::string missing = "Error: COM256 no existe";
    const std::string failed = "Error: COM256 no acepta tiempos de espera (codigo 4294967295)";
    const std::string retrying = "Reconectando COM256 (fallo al escribir)";
    const std::string silent = "Sin datos del THC (COM256)";
    SettingProblems problems;
    for (const char *key : {"VelTHC", "Puerto", "SinDatos", "ArcLog"})
        addSettingProblem(problems, key, std::string(iniValueSize - 1, 'W').c_str());

    struct Case {
        const char *what;
        int connected, retrying, silent;
        std::string answer;
        bool warned, logStopped, keys;
        std::vector<std::string> parts;
    } cases[] = {
        {"a failed Conectar in an outage",
         0,
         1,
         0,
         missing,
         false,
         false,
         false,
         {missing, retrying}},
        {"an outage with a stopped log", 0, 1, 0, "", false, true, false, {retrying, stopped}},
        {"the longest answer, an outage, a stopped log",
         0,
         1,
         0,
         failed,
         false,
         true,
         false,
         {failed, retrying, stopped}},
        {"silent, warned, stopped log", 1, 0, 1, "", true, true, false, {silent, warning, stopped}},
        {"everything at once",
         1,
         0,
         1,
         "Selecciona un puerto",
         true,
         true,
         false,
         {"Selecciona un puerto", silent, warning, stopped}},
        {"unusable keys with everything",
         1,
         0,
         1,
         "",
         true,
         true,
         true,
         {"no valido: ", silent, warning, stopped}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StatusMemory memory;
        if (!c.answer.empty())
            statusAnswer(memory, c.answer.c_str(), c.connected);
        StatusFacts facts;
        facts.link.connected = c.connected;
        snprintf(facts.link.comPort, sizeof facts.link.comPort, "%s", port.c_str());
        facts.retrying = c.retrying;
        facts.carePort = port.c_str();
        facts.careReason = dropWriteFailed;
        facts.silent = c.silent;
        std::string warned = c.warned ? warning.substr(7) : "";
        facts.warning = warned.c_str();
        facts.arcLogStopped = c.logStopped ? 4294967295ul : 0;
        facts.problems = c.keys ? &problems : nullptr;
        facts.fits = fitsLabel;
        facts.fitsContext = label;
        char line[statusLineSize];
        composeStatus(memory, facts, line, sizeof line);
        SetWindowTextA(label, line);
        EXPECT_TRUE(statusShowsWhole(label, c.parts));
    }
}

// On the shipped DLL: the link opened by itself at start, unusable keys, a
// silent THC, a value the THC cannot mean and a cut log that cannot be
// written, all at once, show whole; the keys stand through the link's
// opening. The picture of this window is docs/link-window-status.png.
TEST_F(PluginStatusLine, EverythingAtOnceShowsWhole)
{
    std::string port = env("THC_PORT_PLUGIN");
    openDevice(env("THC_PORT_DEVICE"));
    Settings shown = defaultSettings();
    shown.cfgIHS = 5500;
    thcHostShowSettings(shown);
    nameProfile("everything", "[THC-Config]\r\nAutoConectar=1\r\nPuerto=" + port +
                                  "\r\nSinDatos=0.5\r\nVelTHC=abc\r\nInvDir=x\r\nArcLog=" +
                                  testFile("no-such-folder\\cuts.csv") + "\r\n");
    plugin.PostInitControl();
    plugin.Config();
    const std::vector<std::string> parts = {
        "VelTHC no valido: abc", "InvDir no valido: x", "Sin datos del THC (" + port + ")",
        "Aviso: IHS 5500 mm", "Registro de arco detenido (codigo 3)"};
    // The link opens on an Update; the THC never says a word.
    ASSERT_TRUE(updateUntil(
        [&] {
            sent();
            windowTicks();
            return status().find(parts[2]) != std::string::npos;
        },
        2000))
        << status();
    EXPECT_TRUE(statusShowsWhole(control(ctlStatus), parts));
    std::string bmp = screenshotPath("link-window-status");
    if (!bmp.empty()) {
        EXPECT_TRUE(saveWindowBitmap(linkWindow(), bmp));
    }
}

// Every key of the settings file that cannot be used is said, each in full.
TEST_F(PluginStatusLine, EveryUnusableKeyIsSaid)
{
    nameProfile("allkeys", "[THC-Config]\r\nVelTHC=abc\r\nPuerto=COM21:\r\nSinDatos=1.5s\r\n");
    plugin.PostInitControl();
    plugin.Update();
    plugin.Config();
    windowTicks();
    const std::vector<std::string> all = {"VelTHC no valido: abc",
                                          "Puerto no valido: COM21:", "SinDatos no valido: 1.5s"};
    EXPECT_TRUE(statusShowsWhole(control(ctlStatus), all));
    EXPECT_EQ(status(), all[0] + "; " + all[1] + "; " + all[2]);
}

// Such a key does not go by itself: here the link opens at start on its own,
// and the key stands until a button is pressed.
TEST_F(PluginStatusLine, AnUnusableKeyStandsUntilAButton)
{
    std::string port = env("THC_PORT_PLUGIN");
    openDevice(env("THC_PORT_DEVICE"));
    nameProfile("keystands",
                "[THC-Config]\r\nAutoConectar=1\r\nPuerto=" + port + "\r\nSinDatos=1.5s\r\n");
    plugin.PostInitControl();
    plugin.Config();
    ASSERT_TRUE(updateUntil([&] { return spyOpenPort() != INVALID_HANDLE_VALUE; }, 1000))
        << "the link did not open at start";
    for (int i = 0; i < 3; ++i) {
        plugin.Update();
        sent();
        windowTicks();
        EXPECT_EQ(status(), "SinDatos no valido: 1.5s") << "stands while the link is up";
    }
    click(idDisconnect);
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");
}

// A cut log's name that is too long, as the file holds it or once led from
// the host's folder, is said and writes nothing: neither under the name cut
// to fit nor anywhere else.
class PluginLongLogName : public PluginStatusLine, public ::testing::WithParamInterface<bool> {};

TEST_P(PluginLongLogName, IsSaidAndWritesNothing)
{
    char exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    std::string hostFolder(exe, strrchr(exe, '\\'));
    std::string scratch = testFile("");
    scratch.pop_back(); // the folder, without its separator
    // 274 characters as written, or 254 that lead past the limit from the
    // host's folder.
    std::string name = GetParam()
                           ? scratch + "\\" + std::string(274 - scratch.size() - 5, 'a') + ".csv"
                           : std::string(250, 'r') + ".csv";
    openDevice(env("THC_PORT_DEVICE"));
    std::set<std::string> before = filesIn(scratch), beforeHost = filesIn(hostFolder);
    nameProfile("longlog", "[THC-Config]\r\nArcLog=" + name + "\r\n");
    plugin.Config();
    windowTicks();
    std::string told = status();
    EXPECT_EQ(told.rfind("ArcLog no valido: " + name.substr(0, 8), 0), 0u) << told;
    EXPECT_TRUE(statusShowsWhole(control(ctlStatus), {"ArcLog no valido: "}));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    ASSERT_TRUE(deviceSays("V:5\n"));
    click(idDisconnect);
    plugin.Update();
    plugin.StopPlug();
    std::set<std::string> after = filesIn(scratch);
    after.erase("longlog.ini"); // the test's own settings file
    before.erase("longlog.ini");
    EXPECT_EQ(after, before);
    EXPECT_EQ(filesIn(hostFolder), beforeHost);
}

INSTANTIATE_TEST_SUITE_P(AbsoluteOrRelative, PluginLongLogName, ::testing::Bool());

} // namespace
