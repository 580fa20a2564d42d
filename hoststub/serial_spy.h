// What the loaded plug-in asks of its serial port, seen from outside: its
// imports of CreateFileA, CloseHandle, SetCommState, SetCommTimeouts,
// ReadFile and WriteFile are pointed at wrappers that note the request and
// pass it on unchanged (an open may be held back, for a test that needs one
// in flight). Under emulation a pty shows neither every line
// setting nor the time-outs, so the tests read them here; the bytes it wrote
// to each port tell a test exactly how much the device end has to come.
// The same wrappers can make one file's drive fill up, for the cut log.
#pragma once
#include <windows.h>

#include <vector>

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
// Bytes the plug-in's writes to `port` ("COM21") reported written, over the
// whole process: every load of the plug-in that was spied on counts.
unsigned long long spyBytesWrittenTo(const char *port);
// From now on each of the plug-in's ReadFile and WriteFile calls waits `ms`
// before it is carried out, as on a busy driver; 0 ends that. Cleared by
// spyOnSerial.
void spySlowIo(DWORD ms);
// The plug-in's one open COM handle (its link), or INVALID_HANDLE_VALUE when
// it has none or more than one (while it probes ports, or an attempt of its
// link's care opens a port beside it).
HANDLE spyOpenPort();
// How many COM handles the plug-in has open now.
int spyOpenPorts();
// How many COM ports the plug-in opened on `thread` (0: on any) since
// spyOnSerial.
int spyPortOpensBy(DWORD thread);
// With true, the plug-in's opens of COM ports on any thread but the caller's
// wait until spyHoldOpens(false) (or a minute: a guard); spyHeldOpens tells
// how many wait now. Ended by spyOnSerial.
void spyHoldOpens(bool hold);
int spyHeldOpens();
// From now on the plug-in's writes to the file at `path`, through handles
// it opens from now on, have `room` bytes left, as on a drive that fills: a
// write that does not fit puts in what fits and fails with `code`, or with
// code 0 reports success for the part (a short write). A null `path` ends
// that; so does spyOnSerial.
void spyFillDrive(const char *path, unsigned long room, DWORD code);
// Writes to that file that did not fit, since spyFillDrive.
int spyWritesCutShort();

// The plug-in's links as they come and go, for a host that must tell where
// one ended and the next began: a COM handle the plug-in puts bytes on is a
// link (the port list's probes, and a port an attempt gives back, are never
// written to), so each connection counts once, with its first bytes (the CFG
// lines), and the close of such a handle ends it (a failed or short write, a
// failed read or queue query, a Desconectar, the stop). Installs wrappers in
// front of spyOnSerial's: call it once per load, after that; false when an
// import is missing. Clears the counts.
bool spyOnLinks(HMODULE module);
// Links started since spyOnLinks: COM handles the plug-in wrote bytes to.
int spyLinksStarted();
// Of those, how many it closed.
int spyLinksClosed();

// When threads other than the caller's began to open a COM port (GetTickCount,
// in order; opened or not) since spyOnSerial: the link's attempts.
std::vector<DWORD> spyPortTriesElsewhere();
// The COM handle `thread` opened that is open now (the last one), or
// INVALID_HANDLE_VALUE.
HANDLE spyPortOpenedBy(DWORD thread);
