// Times the plug-in's serial calls from outside: the benchmark host points
// the loaded DLL's imports of WriteFile, ReadFile and ClearCommError at
// wrappers that time each call, so a slow Update shows which call waited.
#pragma once
#include <windows.h>

struct IoTimes {
    double writeMs;       // WriteFile, all calls
    double queryMs;       // ClearCommError
    unsigned long queued; // what the last ClearCommError reported waiting
    int reads;
    double readMs, longestReadMs;
    unsigned long bytesRead;
};

// Redirects the imports of `module`; false when one of the three is missing.
bool timeSerialCalls(HMODULE module);
// The figures since the last call, then zeroed.
IoTimes takeIoTimes();
