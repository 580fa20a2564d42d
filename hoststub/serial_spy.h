// What the loaded plug-in asks of its serial port, seen from outside: its
// imports of SetCommState, SetCommTimeouts and ReadFile are pointed at
// wrappers that note the request and pass it on unchanged. Under emulation a
// pty shows neither every line setting nor the time-outs, so the tests read
// them here.
#pragma once
#include <windows.h>

struct SerialSpy {
    int commStates;            // SetCommState calls
    DCB lastState;             // what the last one asked for
    int commTimeouts;          // SetCommTimeouts calls
    COMMTIMEOUTS lastTimeouts; // what the last one asked for
    unsigned long bytesRead;   // bytes ReadFile brought the plug-in
};

// Installs the wrappers in `module` and clears the record; false when one of
// the imports is missing.
bool spyOnSerial(HMODULE module);
// The record so far.
const SerialSpy &serialSpy();
