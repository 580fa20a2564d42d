// A minimal host for THCPlugin.dll: what the CNC program does for a plug-in,
// written from the plug-in's host interface, nothing more.
#pragma once
#include "setting_table.h"

#include <windows.h>

#include <string>
#include <vector>

extern "C" {
typedef void(__cdecl *ThcSetCallbackFn)(void *callback);
typedef int(__cdecl *ThcInitControlFn)();
typedef const char *(__cdecl *ThcSetProNameFn)(const char *name);
typedef void(__cdecl *ThcVoidFn)();
typedef void(__cdecl *ThcNotifyFn)(int id);
typedef void(__cdecl *ThcJogOnFn)(short axis, short direction, double speed);
typedef void(__cdecl *ThcShortFn)(short value);
typedef void(__cdecl *ThcDoubleFn)(double value);
}

// The plug-in's 21 entry points, resolved by name.
struct ThcPlugin {
    HMODULE module;
    ThcSetCallbackFn SetDoButton, SetGetMenuRange, SetGetDRO, SetSetDRO, SetGetLED, SetSetLED,
        SetCode;
    ThcInitControlFn InitControl;
    ThcSetProNameFn SetProName;
    ThcVoidFn PostInitControl, Config, Update, StopPlug;
    ThcNotifyFn Notify;
    ThcJogOnFn JogOn;
    ThcShortFn JogOff, Purge, Home;
    ThcDoubleFn DoDwell;
    ThcVoidFn Probe, Reset;
};

// Loads the DLL and resolves all 21 exports. On failure returns false, with
// the reason in *error, and leaves nothing loaded.
bool thcLoadPlugin(const char *path, ThcPlugin *plugin, std::string *error);
// FreeLibrary; safe on a plug-in that was never loaded.
void thcUnloadPlugin(ThcPlugin *plugin);

// QueryPerformanceCounter's clock in milliseconds: the time of the call log
// and of the benchmark.
double thcNowMs();

// One callback call as the host saw it.
struct ThcHostCall {
    enum Kind { GetMenuRange, GetDRO, SetDRO, GetLED } kind;
    int number;   // DRO/LED number, or GetMenuRange's count
    double value; // SetDRO's value
    double ms;    // when it came, on QueryPerformanceCounter's clock in ms
};

// The host's side: DRO and LED tables, the id GetMenuRange hands out, and a
// log of every call. Global, since the callbacks carry no context.
void thcHostReset(); // empty tables, empty log, menu id 0
void thcHostSetDro(int number, double value);
double thcHostDro(int number); // 0 when never set
void thcHostSetLed(int number, int on);
void thcHostSetMenuRange(int firstId);
// Sets the user DROs and LEDs that the plug-in reads to the values in `s`,
// as the settings table maps them.
void thcHostShowSettings(const Settings &s);
const std::vector<ThcHostCall> &thcHostLog();
void thcHostClearLog();
// Callbacks that came while their thread held one of the plug-in's locks (the
// lock spy tells, once it watches the plug-in), since the last call; the
// count starts again at 0. A callback may call back into the plug-in, so
// none may come under its locks.
int thcHostTakeCallsUnderLock();
// SetDRO as the plug-in calls it, for a test that calls it where the plug-in
// must not.
void thcHostCallSetDro(int number, double value);

// Which callbacks thcHandCallbacks passes; a cleared flag hands over null.
struct ThcCallbackSet {
    bool getMenuRange, getDro, setDro, getLed;
};
const ThcCallbackSet thcAllCallbacks = {true, true, true, true};
// The seven setters, the other three (never called by the plug-in) with
// harmless stubs.
void thcHandCallbacks(const ThcPlugin &plugin, ThcCallbackSet set = thcAllCallbacks);

// A top-level window titled "Mach3" whose menu bar holds the given items:
// each is a popup with one "Existing" entry, or, with a leading '!', a plain
// item without submenu. Default: "File", "PlugIn Control", "Help".
HWND thcCreateMach3Window(const std::vector<std::string> &menuItems = {});
void thcDestroyMach3Window(HWND window);

// Dispatches this thread's messages for about `ms` milliseconds (at least once).
void thcPumpMessages(int ms);
// Dispatches this thread's messages until `window` has taken `ticks` timer
// messages, whatever the machine's speed. False when it took fewer in a
// minute (a guard against a window with no timer, not a time the tests need).
bool thcPumpTicks(HWND window, int ticks);
