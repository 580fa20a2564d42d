// The benchmark host's session with the plug-in, as the CNC program sets it
// up: DLL loaded, THC values in the DROs and LEDs, link window open; and the
// helpers that the benchmark's modes share.
#pragma once
#include <windows.h>

#include <cstddef>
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
// Loads the plug-in and opens its link window as the operator does; returns
// the window, or null. *windowMs: how long opening the window took.
HWND setUpHost(const char *dll, ThcPlugin *plugin, HWND *mach3, char *ini, size_t iniSize,
               double *windowMs);
void tearDownHost(ThcPlugin *plugin, HWND mach3, const char *ini);
// Chooses the port and presses Conectar; true when the status reads "OK - port".
bool connectFromWindow(HWND link, const char *port);
