// Shared set-up of the plug-in's Wine tests: a fresh plug-in and "Mach3"
// window per test, the ports and folders the driver script prepared.
#pragma once
#include "device.h"
#include "interface_map.h"
#include "link_window.h"
#include "lock_spy.h"
#include "serial_spy.h"
#include "setting_table.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

std::string env(const char *name);                           // "" when unset
std::string testFile(const std::string &name);               // a path in the scratch folder
std::vector<std::string> fileLines(const std::string &path); // CR LF stripped
// Names of the files in a folder (its subfolders too, "." and ".." included).
std::set<std::string> filesIn(const std::string &folder);

// The settings file's lines after a stop that saved the given values, from
// the settings table: the defaults when `values` is empty. A value that is
// no finite number has no line: the file keeps what it held.
std::vector<std::string> savedIniLines(const Settings &values = defaultSettings());

// The voltages the plug-in handed the host's arc voltage DRO, in order.
std::vector<double> voltagesSet();

// The device's frame for the default settings, and the TX view's text of it.
// Pinned here once, on purpose: these are the device's reference values.
const char defaultFrame[] = "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n";
// The twelve configuration lines for the default settings, each connection's start.
const char cfgSequence[] =
    "CFG:START_IN,NORMAL\nCFG:START_OUT,NORMAL\nCFG:READY,NORMAL\nCFG:DOWN_IN,NORMAL\n"
    "CFG:UP_IN,NORMAL\nCFG:PROBE,NORMAL\nCFG:STEP_IN,NORMAL\nCFG:STEP_OUT,NORMAL\n"
    "CFG:DIR_IN,NORMAL\nCFG:DIR_OUT,NORMAL\nCFG:PROBEEN,NORMAL\nCFG:SAVE\n";
const char defaultTxView[] = "140,500,3500,90%,70%,10%,1,1,1,1,0,1,0,0,0,0,0,0,0";

class PluginHost : public ::testing::Test {
  protected:
    ThcPlugin plugin = {};
    HWND mach3 = 0;
    HANDLE device = INVALID_HANDLE_VALUE;
    std::string devicePort; // the device's end, e.g. "COM22"

    void SetUp() override;
    void TearDown() override;

    // Names the profile after a fresh INI file; returns the INI file's path.
    std::string nameProfile(const std::string &stem, const std::string &iniText = "");

    HWND linkWindow() const;
    std::vector<HWND> controls() const; // in creation order
    HWND control(LinkControl which) const;
    std::string controlText(LinkControl which) const; // "<no window>" without it
    std::string status() const;
    std::string txView() const;
    std::string rxView() const;
    void click(int id) const;
    bool selectPort(const std::string &port) const;
    // Config, pick the port, Conectar; true when the status reads "OK - port"
    // (or names a value the THC cannot mean, with the link up).
    bool connectTo(const std::string &port);
    // Opens the device's end of a pair and takes what the plug-in had sent
    // to the other end before.
    void openDevice(const std::string &port);
    // Everything the plug-in has written to the device's pair since the last
    // look, read off the device's end: exactly as many bytes as its writes
    // reported, so a slow machine only makes this wait.
    std::string sent();
    // Forgets what the plug-in wrote to the device's pair that has not been
    // read: it went with a pair that was removed and made again.
    void dropUnsent();
    // Bytes waiting in the receive queue of the port the plug-in has open,
    // or -1 when it has none.
    long pluginQueued() const;
    // The device sends `bytes` (from `from`, else the device's end); the host
    // calls Update whenever some of them wait for the plug-in, until it has
    // read them all. False when they stopped coming for a minute.
    bool deviceSays(const std::string &bytes, HANDLE from = INVALID_HANDLE_VALUE);
    // Calls Update, taking messages, until `done` holds; false after
    // `maxUpdates` calls without it.
    bool updateUntil(const std::function<bool()> &done, int maxUpdates);
    // Takes messages until the link window has had `ticks` timer ticks, each
    // of which shows the link's state anew.
    void windowTicks(int ticks = 1);
};

std::string windowText(HWND window);

// How `text` draws in `label`: measured in the label's own font, word-wrapped
// as a static control draws it, against the label's client area.
struct DrawnText {
    int width, height;       // what the text takes
    int maxWidth, maxHeight; // what the label has
    bool whole() const { return width <= maxWidth && height <= maxHeight; }
};
DrawnText drawnIn(HWND label, const std::string &text);
// Whether the status label shows what it holds whole, every one of `parts`
// in it, in that order.
::testing::AssertionResult statusShowsWhole(HWND label, const std::vector<std::string> &parts);

// Where a picture named `name` for docs/ goes ("" when none is asked for);
// the driver script turns each into docs/<name>.png.
std::string screenshotPath(const std::string &name);
// Writes the window as it looks on screen into a 24-bit BMP file.
bool saveWindowBitmap(HWND w, const std::string &path);

// Waits for what another process or thread does, taking this thread's
// messages with `pump`: until `done` holds, or false after a minute (a guard
// against a hang, far beyond any wait on a loaded machine).
bool waitFor(const std::function<bool()> &done, bool pump = false);
// Takes this thread's messages for `ms`: the time something that must not
// happen would need to show.
void pumpFor(DWORD ms);
