// The link window: its layout, its buttons and its texts. The texts, sizes
// and ids compared here are pinned on purpose: they are the window the
// operator knows, whatever window_controls.h says.
#include "fixture.h"

#include <algorithm>
#include <cstdio>

namespace {

using PluginWindow = PluginHost;

std::string className(HWND w)
{
    char buf[64] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

RECT rectInParent(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

TEST_F(PluginWindow, LayoutTextsAndFonts)
{
    plugin.Config();
    HWND w = linkWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(windowText(w),
              "THC-Kuv V5 Plugin"); // pinned on purpose: the caption the operator sees
    LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0);
    RECT outer;
    GetWindowRect(w, &outer);
    EXPECT_EQ(outer.right - outer.left, 440);
    EXPECT_EQ(outer.bottom - outer.top, 260);
    EXPECT_FALSE(GetParent(w));
    EXPECT_EQ(GetClassLongPtrA(w, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrA(w, GCLP_HMODULE)),
              GetModuleHandleA(nullptr));

    struct Row {
        const char *cls, *text;
        LONG style;
        int x, y, w, h, id;
        bool viewFont;
    } rows[] = {
        {"Static", "Puerto COM:", 0, 10, 10, 100, 20, 0, false},
        {"ComboBox", "", CBS_DROPDOWNLIST, 120, 10, 120, -1, 0, false},
        {"Button", "Conectar", BS_PUSHBUTTON, 250, 10, 80, 24, 101, false},
        {"Button", "Desconectar", BS_PUSHBUTTON, 335, 10, 80, 24, 102, false},
        // Three lines of its font, so everything it has to say shows; the
        // rest sit 28 px lower than under a one-line label.
        {"Static", "Desconectado", SS_NOPREFIX, 10, 45, 400, 48, 0, false},
        {"Static", "TX (enviado al THC):", 0, 10, 103, 400, 16, 0, false},
        {"Edit", "", ES_READONLY | ES_AUTOHSCROLL, 10, 121, 400, 20, 0, true},
        {"Static", "RX (recibido del THC):", 0, 10, 149, 400, 16, 0, false},
        {"Edit", "", ES_READONLY | ES_AUTOHSCROLL, 10, 167, 400, 20, 0, true},
        {"Button", "Conectar y Cerrar", BS_PUSHBUTTON, 10, 197, 120, 24, 103, false},
        {"Button", "Desconectar", BS_PUSHBUTTON, 140, 197, 100, 24, 104, false},
        // After the eleven, hidden until there is a value to set back.
        {"Button", "Restablecer valores", BS_PUSHBUTTON, 250, 197, 165, 24, 105, false},
    };
    RECT client;
    GetClientRect(w, &client);
    auto c = controls();
    ASSERT_EQ(c.size(), 12u);
    for (size_t i = 0; i < c.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(className(c[i]), row.cls);
        EXPECT_EQ(windowText(c[i]), row.text);
        LONG s = GetWindowLongA(c[i], GWL_STYLE);
        EXPECT_EQ(s & (WS_CHILD | WS_VISIBLE), i < 11 ? WS_CHILD | WS_VISIBLE : WS_CHILD);
        EXPECT_EQ(s & row.style, row.style);
        EXPECT_EQ(GetDlgCtrlID(c[i]), row.id);
        RECT r = rectInParent(c[i]);
        EXPECT_EQ(r.left, row.x);
        EXPECT_EQ(r.top, row.y);
        EXPECT_EQ(r.right - r.left, row.w);
        if (row.h > 0) {
            EXPECT_EQ(r.bottom - r.top, row.h);
            EXPECT_LE(r.bottom, client.bottom) << "inside the window";
        }
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(c[i], WM_GETFONT, 0, 0));
        if (row.viewFont) {
            LOGFONTA lf = {};
            ASSERT_TRUE(font);
            GetObjectA(font, sizeof lf, &lf);
            EXPECT_STREQ(lf.lfFaceName, "Consolas");
            EXPECT_EQ(lf.lfHeight, 14);
        } else if (i != 1) {
            EXPECT_FALSE(font); // labels and buttons keep the system font
        }
    }
    EXPECT_EQ(GetWindowLongA(c[ctlPortList], GWL_STYLE) & CBS_SORT, 0);
}

std::vector<std::string> listedPorts(HWND combo)
{
    std::vector<std::string> listed;
    for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        char buf[32] = {};
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
        listed.push_back(buf);
    }
    return listed;
}

TEST_F(PluginWindow, PortListHoldsThePortsThatOpen)
{
    // What this process can open now, COM1 to COM256 in order.
    std::vector<std::string> openable;
    for (int i = 1; i <= 256; ++i) {
        std::string name = "COM" + std::to_string(i);
        HANDLE h = CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            openable.push_back(name);
        }
    }
    plugin.Config();
    HWND combo = control(ctlPortList);
    std::vector<std::string> listed = listedPorts(combo);
    EXPECT_EQ(listed, openable);
    // The driver script maps the highest number there is, COM256.
    EXPECT_EQ(listed.empty() ? "" : listed.back(), "COM256");
    for (const char *port : {"THC_PORT_PLUGIN", "THC_PORT_HANGUP"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), env(port)), listed.end()) << env(port);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(PluginWindow, ConnectDisconnectAndTheirTexts)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("window");
    plugin.Config();
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");
    EXPECT_EQ(txView(), "(sin conexion)");
    EXPECT_EQ(rxView(), ""); // never touched before a line arrives

    click(idConnect); // nothing chosen
    EXPECT_EQ(status(), "Selecciona un puerto");

    ASSERT_TRUE(selectPort(port));
    click(idConnect);
    EXPECT_EQ(status(), "OK - " + port);
    EXPECT_EQ(txView(), defaultTxView);
    EXPECT_EQ(rxView(), "");

    for (int id : {idDisconnect, idDisconnectBelow}) {
        SCOPED_TRACE(id);
        click(idConnect);
        EXPECT_EQ(status(), "OK - " + port);
        click(id);
        EXPECT_EQ(status(), "Desconectado");
        EXPECT_EQ(txView(), "(sin conexion)");
        EXPECT_EQ(rxView(), "");
    }

    // Once a line has come in, the RX view shows it while connected.
    openDevice(env("THC_PORT_DEVICE"));
    click(idConnect);
    plugin.Update();
    ASSERT_TRUE(deviceSays("V:88.5 ARC\n"));
    windowTicks();
    EXPECT_EQ(rxView(), "V:88.5 ARC");
    click(idDisconnectBelow);
    EXPECT_EQ(rxView(), "(sin conexion)");
    // A new connection shows the earlier line again.
    click(idConnect);
    EXPECT_EQ(rxView(), "V:88.5 ARC");
}

TEST_F(PluginWindow, WhyAPortDidNotOpenStaysUntilTheOperatorActs)
{
    std::string port = env("THC_PORT_PLUGIN");
    nameProfile("failed");
    // A second Conectar, to a port that fails, closes the first one too.
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    HWND combo = control(ctlPortList);
    // Nothing links this port, and no serial device backs it.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("COM250"));
    ASSERT_TRUE(selectPort("COM250"));
    click(idConnect);
    EXPECT_EQ(status(), "Error: COM250 no existe");
    windowTicks(3); // ticks refresh the views, not the reason
    EXPECT_EQ(status(), "Error: COM250 no existe");
    EXPECT_EQ(txView(), "(sin conexion)");
    plugin.Update();
    EXPECT_EQ(sent(), "") << "the first port is still open";

    // The next button press puts the link state back.
    click(idDisconnect);
    EXPECT_EQ(status(), "Desconectado");
    ASSERT_TRUE(selectPort(port));
    click(idConnect);
    EXPECT_EQ(status(), "OK - " + port);
    // Nothing chosen is also a reason that stands, here while connected.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    click(idConnect);
    EXPECT_EQ(status(), "Selecciona un puerto");
    windowTicks(2);
    EXPECT_EQ(status(), "Selecciona un puerto");
    // The link changing state (here closed from the host's side) ends it.
    plugin.StopPlug();
    plugin.Config();
    windowTicks();
    EXPECT_EQ(status(), "Desconectado");

    // An entry too long for the port buffer is refused, not copied.
    combo = control(ctlPortList);
    std::string longName(40, 'C');
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longName.c_str()));
    ASSERT_TRUE(selectPort(longName));
    click(idConnect);
    EXPECT_EQ(status(), "Selecciona un puerto");
}

TEST_F(PluginWindow, PortThatRefusesItsLineSettingsDoesNotOpen)
{
    // A COM name that leads to no serial device: it opens as a file, but
    // the driver takes no line settings or time-outs.
    std::string port = env("THC_PORT_NOT_SERIAL");
    if (port.empty())
        GTEST_SKIP() << "the driver script made no such port";
    plugin.Config();
    HWND combo = control(ctlPortList);
    if (SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(port.c_str())) == CB_ERR)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port.c_str()));
    ASSERT_TRUE(selectPort(port));
    click(idConnect);
    // It opened, then refused a line setting: the step is named.
    std::string why = status();
    bool named = false;
    for (const char *step :
         {"no da su configuracion", "no acepta el formato de linea", "no acepta tiempos de espera"})
        named = named || why.find("Error: " + port + " " + step + " (codigo ") == 0;
    EXPECT_TRUE(named) << why;
    windowTicks();
    EXPECT_EQ(status(), why);
    plugin.Update(); // no link: the host is not even asked for its values
    EXPECT_TRUE(thcHostLog().empty());
}

TEST_F(PluginWindow, ConnectAndCloseHidesWhateverTheOutcome)
{
    std::string port = env("THC_PORT_PLUGIN");
    plugin.Config();
    HWND w = linkWindow();
    click(idConnectAndClose); // nothing chosen
    EXPECT_FALSE(IsWindowVisible(w));

    plugin.Config();
    EXPECT_TRUE(IsWindowVisible(w));
    ASSERT_TRUE(selectPort(port));
    click(idConnectAndClose);
    EXPECT_FALSE(IsWindowVisible(w));
    plugin.Config();
    EXPECT_EQ(linkWindow(), w);
    windowTicks();
    EXPECT_EQ(status(), "OK - " + port);
}

TEST_F(PluginWindow, CloseBoxHidesAndKeepsTheLink)
{
    std::string port = env("THC_PORT_PLUGIN");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(port));
    HWND w = linkWindow();
    HWND combo = control(ctlPortList);
    LRESULT selection = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    thcPumpMessages(0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindowVisible(w));

    plugin.Update(); // the link still works while hidden
    EXPECT_NE(sent().find("CFG:SAVE\n"), std::string::npos);

    plugin.Config();
    EXPECT_EQ(linkWindow(), w);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), selection);
    EXPECT_EQ(status(), "OK - " + port);

    // Stopping the plug-in destroys the window and closes the port.
    plugin.StopPlug();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(linkWindow());
    plugin.Update();
    EXPECT_EQ(sent(), "");
    // The window can be opened again afterwards.
    plugin.Config();
    EXPECT_TRUE(linkWindow());
}

std::string chosenPort(HWND combo)
{
    LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return "<none>";
    char buf[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(buf));
    return buf;
}

bool listed(HWND combo, const std::string &port)
{
    auto ports = listedPorts(combo);
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

TEST_F(PluginWindow, PortListIsMadeAnewWhenShownAgainWithoutALink)
{
    std::string port = env("THC_PORT_PLUGIN"), late = env("THC_PORT_LATE");
    plugin.Config();
    HWND w = linkWindow(), combo = control(ctlPortList);
    ASSERT_FALSE(listed(combo, late));
    ASSERT_TRUE(selectPort(port));
    SendMessageA(w, WM_CLOSE, 0, 0);

    // An adapter plugged in while the window was hidden.
    HANDLE trigger = CreateFileA(env("THC_PORT_LATE_TRIGGER").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(trigger, INVALID_HANDLE_VALUE);
    CloseHandle(trigger);
    HANDLE probe = INVALID_HANDLE_VALUE;
    waitFor([&] {
        probe = CreateFileA(("\\\\.\\" + late).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
        return probe != INVALID_HANDLE_VALUE;
    });
    ASSERT_NE(probe, INVALID_HANDLE_VALUE) << late << " did not appear in a minute";
    CloseHandle(probe);

    plugin.Config();
    EXPECT_EQ(linkWindow(), w);
    EXPECT_TRUE(listed(combo, late));
    EXPECT_EQ(chosenPort(combo), port); // the operator's choice stays

    // While connected the list stays as it is: our own port would not open.
    ASSERT_TRUE(connectTo(port));
    SendMessageA(w, WM_CLOSE, 0, 0);
    plugin.Config();
    EXPECT_TRUE(listed(combo, port));
    EXPECT_EQ(chosenPort(combo), port);
    EXPECT_EQ(status(), "OK - " + port);

    // A chosen port that has gone leaves nothing chosen.
    click(idDisconnect);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("COM250"));
    ASSERT_TRUE(selectPort("COM250"));
    SendMessageA(w, WM_CLOSE, 0, 0);
    plugin.Config();
    EXPECT_FALSE(listed(combo, "COM250"));
    EXPECT_EQ(chosenPort(combo), "<none>");
}

TEST_F(PluginWindow, ConnectedWindowPicture)
{
    std::string bmp = screenshotPath("link-window");
    if (bmp.empty())
        GTEST_SKIP() << "THC_SCREENSHOT_DIR not set";
    nameProfile("picture");
    Settings shown = defaultSettings();
    shown.cfgVSetpoint = 135;
    shown.cfgIHS = 3.8;
    thcHostShowSettings(shown);
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    plugin.Update();
    ASSERT_TRUE(deviceSays("V:131.6 ARC:1 THC:UP\n"));
    windowTicks(2);
    ASSERT_EQ(rxView(), "V:131.6 ARC:1 THC:UP");
    EXPECT_TRUE(saveWindowBitmap(linkWindow(), bmp));
}

} // namespace
