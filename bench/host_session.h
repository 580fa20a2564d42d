// The benchmark host's session with the plug-in, as the CNC program sets it
// up: DLL loaded, THC values in the DROs and LEDs, link window open; and the
// helpers that the benchmark's modes share.
#pragma once
#include <windows.h>

#include <vector>

#include "testhost.h"

// The p-quantile (0..1) of v, 0 for none.
double percentile(std::vector<double> v, double p);
// Dispatches messages (the link window's timer among them) until `until`.
void pumpUntil(double until);
// Prints "thc_bench: what" on stderr; returns the exit status 1.
int fail(const char *what);
// SetDRO calls for DRO 1000 since the last call; empties the host's call log.
int countSetDro();
// The plug-in loaded in the host as the CNC program sets it up, and its
// link window open as the operator opens it.
struct HostSession {
    ThcPlugin plugin;
    HWND mach3;         // the host's main window, with its menu
    HWND window;        // the link window
    char ini[MAX_PATH]; // the profile name handed to the plug-in
    double windowMs;    // how long opening the link window took
};
// False, with a message on stderr, when the plug-in did not load or its
// window did not appear.
// With `arcLog`, the settings file names it as the plug-in's cut log; with
// `autoConnect`, it holds AutoConectar=1, so a lost link is tried again.
bool openSession(const char *dll, HostSession *s, const char *arcLog = nullptr,
                 bool autoConnect = false);
void closeSession(HostSession *s);
// Chooses the port and presses Conectar; true when the status reads "OK - port".
bool connectFromWindow(HWND link, const char *port);
