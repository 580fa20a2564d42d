// The THC device's end of a COM port pair, played by the test.
#pragma once
#include <windows.h>

#include <string>

HANDLE deviceOpen(const char *port); // INVALID_HANDLE_VALUE on failure
void deviceClose(HANDLE *device);
void deviceWrite(HANDLE device, const std::string &bytes);
// Everything that arrives until the line has been quiet for quietMs.
std::string deviceRead(HANDLE device, int quietMs = 150);
