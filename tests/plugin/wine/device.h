// The THC device's end of a COM port pair, played by the test.
#pragma once
#include <windows.h>

#include <string>

HANDLE deviceOpen(const char *port); // INVALID_HANDLE_VALUE on failure
void deviceClose(HANDLE *device);
void deviceWrite(HANDLE device, const std::string &bytes);
// Reads until `bytes` have come, or a minute has passed without all of them
// (a guard against a hang, far beyond any wait on a loaded machine): returns
// what came either way.
std::string deviceRead(HANDLE device, size_t bytes);
// What has already come, without waiting.
std::string deviceTakeWaiting(HANDLE device);
