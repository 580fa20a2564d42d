/*
 * Helpers and the PluginHost fixture that drive the loaded plug-in as Mach3 would and play its
 * device on the paired port. SetUp loads the plug-in and hooks its serial and lock calls. sent()
 * then reads from the device end exactly as many bytes as the serial spy says the plug-in wrote,
 * counted per plug-in port across loads by takenFrom. deviceSays writes device bytes and calls
 * Update until the spy counts them read. The window helpers find the link window's controls,
 * measure label text and save screenshots.
 */
#include "fixture.h"

#include "bounds.h"
#include "convert.h"

#include <cmath>
#include <fstream>
#include <map>

std::string env(const char *name)
{
    char buf[1024];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    // When the value does not fit, GetEnvironmentVariableA returns the size it needs, which is not
    // below sizeof buf; that case and an unset variable both give an empty string.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string testFile(const std::string &name) { return env("THC_TEST_DIR") + "\\" + name; }

std::vector<std::string> fileLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the CR of a CRLF ending so lines compare the same whichever ending the file uses.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::set<std::string> filesIn(const std::string &folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A folder that cannot be listed gives an empty set.
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// Builds the lines the plug-in is expected to write at stop: the section header, then one
// key=value line per row marked savedAtStop, in settingRows order, each number formatted by
// formatDecimal3.
std::vector<std::string> savedIniLines(const Settings &values)
{
    std::vector<std::string> lines = {"[THC-Config]"};
    for (size_t i = 0; i < settingCount; ++i) {
        double value = settingValue(values, settingRows[i]);
        if (settingRows[i].save != savedAtStop || !std::isfinite(value))
            continue; // a value that is no number keeps what the file held
        char number[iniNumberSize];
        formatDecimal3(value, number, sizeof number);
        lines.push_back(std::string(settingRows[i].key) + "=" + number);
    }
    return lines;
}

// The order of the calls is kept, so tests can compare the sequence of voltages against an
// expected list.
std::vector<double> voltagesSet()
{
    std::vector<double> volts;
    for (const ThcHostCall &c : thcHostLog())
        if (c.kind == ThcHostCall::SetDRO && c.number == droArcVoltage)
            volts.push_back(c.value);
    return volts;
}

std::string windowText(HWND window) { return windowTextOf(window); }

// Polls done every 5 ms, pumping messages when asked, and gives up after a minute; the unsigned
// subtraction of GetTickCount values stays right when the counter wraps.
bool waitFor(const std::function<bool()> &done, bool pump)
{
    const DWORD guardMs = 60000;
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > guardMs)
            return false;
        if (pump)
            thcPumpMessages(0);
        Sleep(5);
    }
    return true;
}

void pumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        thcPumpMessages(0);
        Sleep(5);
    }
}

void PluginHost::SetUp()
{
    // The host is reset and shows its settings before the plug-in loads, so the fresh plug-in
    // finds a known host state.
    thcHostReset();
    // The host's screens show the plug-in's defaults, as a fresh install's
    // profile makes them; a test that needs other values shows its own.
    thcHostShowSettings(defaultSettings());
    mach3 = thcCreateMach3Window();
    ASSERT_TRUE(mach3);
    std::string error;
    ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    ASSERT_TRUE(spyOnSerial(plugin.module));
    ASSERT_TRUE(spyOnLocks(plugin.module));
    thcHandCallbacks(plugin);
}

void PluginHost::TearDown()
{
    EXPECT_EQ(spyLockOrderReports(), 0) << "the plug-in took its locks out of order";
    EXPECT_EQ(thcHostTakeCallsUnderLock(), 0) << "host callbacks came under the plug-in's locks";
    deviceClose(&device);
    // Unloading closes the port and destroys the window, as a host that
    // drops the plug-in without stopping it would leave them.
    thcUnloadPlugin(&plugin);
    thcDestroyMach3Window(mach3);
    thcPumpMessages(0);
}

std::string PluginHost::nameProfile(const std::string &stem, const std::string &iniText)
{
    // Any file left by an earlier run is deleted first; with an empty iniText none is written, so
    // the plug-in finds no settings file.
    std::string ini = testFile(stem + ".ini");
    DeleteFileA(ini.c_str());
    if (!iniText.empty()) {
        std::ofstream out(ini, std::ios::binary);
        out << iniText;
    }
    std::string profile = testFile(stem + ".xml");
    // SetProName is expected to answer with the plug-in's name string.
    EXPECT_STREQ(plugin.SetProName(profile.c_str()), "THC-Doranix-V5.0.0.0");
    return ini;
}

HWND PluginHost::linkWindow() const { return findLinkWindow(); }

HWND PluginHost::control(LinkControl which) const { return linkControl(linkWindow(), which); }

// EnumChildWindows callback: appends each descendant window and returns TRUE so the walk goes on.
static BOOL CALLBACK collect(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> PluginHost::controls() const
{
    std::vector<HWND> list;
    if (HWND w = linkWindow())
        EnumChildWindows(w, collect, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::string PluginHost::controlText(LinkControl which) const
{
    HWND c = control(which);
    return c ? windowText(c) : "<no window>";
}

std::string PluginHost::status() const { return controlText(ctlStatus); }

// DT_CALCRECT measures instead of drawing: with the width fixed at the label's client width and
// word wrap on, DrawTextA returns the size the text needs, and the result pairs that with the
// client size for whole() to compare. The label's own font is selected, or the system font when it
// has none, and the old object is put back before the DC is released.
DrawnText drawnIn(HWND label, const std::string &text)
{
    RECT client = {};
    GetClientRect(label, &client);
    HDC dc = GetDC(label);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    RECT need = {0, 0, client.right, 0};
    DrawTextA(dc, text.c_str(), -1, &need,
              DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {need.right, need.bottom, client.right, client.bottom};
}

::testing::AssertionResult statusShowsWhole(HWND label, const std::vector<std::string> &parts)
{
    std::string text = windowText(label);
    DrawnText drawn = drawnIn(label, text);
    if (!drawn.whole())
        return ::testing::AssertionFailure()
               << "\"" << text << "\" takes " << drawn.width << " x " << drawn.height
               << " px, the label has " << drawn.maxWidth << " x " << drawn.maxHeight;
    // The parts must appear in the given order, each search starting after the previous match; for
    // example, {"OK", "COM"} in "OK - COM5" match at 0 and then at 5.
    size_t at = 0;
    for (const std::string &part : parts) {
        size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << part << "\" not in \"" << text << "\"";
        at = found + part.size();
    }
    return ::testing::AssertionSuccess() << text;
}

std::string screenshotPath(const std::string &name)
{
    std::string dir = env("THC_SCREENSHOT_DIR");
    return dir.empty() ? "" : dir + "\\" + name + ".bmp";
}

// Writes the window as it looks on screen into a 24-bit BMP file.
bool saveWindowBitmap(HWND w, const std::string &path)
{
    RECT r;
    GetWindowRect(w, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A positive height makes a bottom-up DIB, the row order a BMP file stores.
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    // Copied from the screen, so the picture shows what the operator sees.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    thcPumpMessages(200);
    // Copies from the screen DC, so whatever lies over the window on screen is in the picture too.
    bool ok = BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: width 101 gives 303 bytes, rounded up to 304.
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    BITMAPFILEHEADER fh = {};
    // The BMP file signature.
    fh.bfType = 0x4d42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + stride * height);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char *>(&bi.bmiHeader), sizeof bi.bmiHeader);
    out.write(static_cast<const char *>(bits), static_cast<std::streamsize>(stride * height));
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok && out.good();
}

std::string PluginHost::txView() const { return controlText(ctlTxView); }

std::string PluginHost::rxView() const { return controlText(ctlRxView); }

void PluginHost::click(int id) const
{
    // Sends the button's click notification straight to the link window, as the button itself
    // would when clicked.
    SendMessageA(linkWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

bool PluginHost::selectPort(const std::string &port) const
{
    HWND combo = control(ctlPortList);
    if (!combo)
        return false;
    // With -1 the whole list is searched; CB_SELECTSTRING picks the first item that begins with
    // the text, ignoring case, and returns CB_ERR when none does.
    return SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(port.c_str())) != CB_ERR;
}

bool PluginHost::connectTo(const std::string &port)
{
    plugin.Config();
    if (!selectPort(port))
        return false;
    click(idConnect);
    // A value sent that the THC cannot mean is said in place of "OK"; the
    // link is up all the same.
    std::string now = status();
    // 7 is the length of "Aviso: "; a warning counts as connected only when the spy sees the
    // plug-in holding an open port.
    return now == "OK - " + port ||
           (now.compare(0, 7, "Aviso: ") == 0 && spyOpenPort() != INVALID_HANDLE_VALUE);
}

// The plug-in's end of the pair whose other end is `devicePort`.
static std::string pluginEndOf(const std::string &devicePort)
{
    if (devicePort == env("THC_PORT_DEVICE"))
        return env("THC_PORT_PLUGIN");
    if (devicePort == env("THC_PORT_HANGUP_DEVICE"))
        return env("THC_PORT_HANGUP");
    if (devicePort == env("THC_PORT_RESET_DEVICE"))
        return env("THC_PORT_RESET");
    // Any other port gives an empty string, which openDevice rejects.
    return "";
}

// What the device ends of this process have read off each pair, by the
// plug-in's port: every load of the plug-in writes to the same pairs.
static std::map<std::string, unsigned long long> &takenFrom()
{
    // A function-local static, so the counts outlive each fixture and each plug-in load; a port's
    // count starts at 0 on first use.
    static std::map<std::string, unsigned long long> taken;
    return taken;
}

void PluginHost::openDevice(const std::string &port)
{
    deviceClose(&device);
    device = deviceOpen(port.c_str());
    ASSERT_NE(device, INVALID_HANDLE_VALUE) << port;
    devicePort = port;
    ASSERT_FALSE(pluginEndOf(port).empty()) << port << " is not the device end of a pair";
    sent(); // what earlier tests left on the line
}

std::string PluginHost::sent()
{
    std::string pluginEnd = pluginEndOf(devicePort);
    unsigned long long &taken = takenFrom()[pluginEnd];
    unsigned long long written = spyBytesWrittenTo(pluginEnd.c_str());
    // Bytes the plug-in wrote that the device end has not yet taken: 120 written in all with 80
    // taken earlier gives 40 owed.
    size_t owed = static_cast<size_t>(written - taken);
    std::string got = deviceRead(device, owed);
    // Only what arrived counts as taken, so after a short read the rest stays owed to the next
    // call.
    taken += got.size();
    EXPECT_EQ(got.size(), owed) << "the plug-in wrote " << owed << " bytes to " << pluginEnd
                                << "; a minute without more brought " << devicePort
                                << " only these: " << got;
    return got;
}

void PluginHost::dropUnsent()
{
    std::string pluginEnd = pluginEndOf(devicePort);
    // Marks everything written so far as taken, without reading any of it.
    takenFrom()[pluginEnd] = spyBytesWrittenTo(pluginEnd.c_str());
}

long PluginHost::pluginQueued() const
{
    HANDLE h = spyOpenPort();
    DWORD errors = 0;
    COMSTAT stat = {};
    // -1 means no port open or a failed status query; otherwise cbInQue is the number of bytes
    // waiting in the plug-in's receive queue.
    if (h == INVALID_HANDLE_VALUE || !ClearCommError(h, &errors, &stat))
        return -1;
    return static_cast<long>(stat.cbInQue);
}

bool PluginHost::deviceSays(const std::string &bytes, HANDLE from)
{
    const DWORD guardMs = 60000;
    // bytesRead counts what the plug-in has read; the loop ends once it has grown by the number of
    // bytes written.
    unsigned long before = serialSpy().bytesRead;
    deviceWrite(from == INVALID_HANDLE_VALUE ? device : from, bytes);
    // An Update only when something waits, so that no frame goes out for
    // nothing while the line is slow to bring the bytes.
    DWORD lastProgress = GetTickCount();
    while (serialSpy().bytesRead - before < bytes.size()) {
        long queued = pluginQueued();
        if (queued < 0) {
            ADD_FAILURE() << "the plug-in has no port open to read " << bytes;
            return false;
        }
        if (queued > 0) {
            plugin.Update();
            lastProgress = GetTickCount();
        } else if (GetTickCount() - lastProgress > guardMs) {
            ADD_FAILURE() << "waited a minute for the plug-in to receive " << bytes.size()
                          << " bytes; it has read " << serialSpy().bytesRead - before;
            return false;
        } else {
            Sleep(5);
        }
    }
    return true;
}

bool PluginHost::updateUntil(const std::function<bool()> &done, int maxUpdates)
{
    // done is checked before each Update, so maxUpdates of 0 allows no Update and returns false
    // unless done already holds.
    for (int i = 0; !done(); ++i) {
        if (i == maxUpdates)
            return false;
        plugin.Update();
        thcPumpMessages(0);
    }
    return true;
}

void PluginHost::windowTicks(int ticks)
{
    HWND w = linkWindow();
    ASSERT_TRUE(w) << "no link window to tick";
    ASSERT_TRUE(thcPumpTicks(w, ticks))
        << "the link window took fewer than " << ticks << " timer ticks in a minute";
}
