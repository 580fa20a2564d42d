// The serial link to the THC device: one COM port at a time, synchronous I/O.
// serial.cpp owns the link's state; everyone else asks through these functions,
// from any thread: each takes the link's one lock for as long as it needs.
#pragma once
#include "bounds.h"
#include "line_reader.h"
#include "link_drop.h"

#include <windows.h>

// What the rest of the plug-in knows of the link, as it stands when asked.
// The link itself, and all that a connection carries, is serial.cpp's own.
struct LinkFacts {
    int connected = 0;                 // a port is open
    char comPort[portNameSize] = "";   // the port last asked for, such as "COM3"
    unsigned long connectionCount = 0; // connections opened so far; names the current one
    DWORD openedAt = 0;                // GetTickCount when the current one opened
    LinkDrop lastDrop = dropNone;      // why the last one closed by itself, until the next opens
};

LinkFacts serialFacts();
int serialConnected();

// 1 when the port is open; 0 with the failed open's code still in GetLastError.
int serialOpen(const char *name);
// An open made away from the link, where its time cannot hold the host: the
// port opened and configured as serialOpen does, or INVALID_HANDLE_VALUE with
// the code in GetLastError. The link is not touched.
HANDLE serialOpenPort(const char *name);
// Makes `port`, opened by serialOpenPort, the link's new connection when no
// link is open and keep(context), asked with the link's lock held (it must
// not call into the link), still wants it; else closes it. 1 when kept.
int serialAdopt(const char *name, HANDLE port, int (*keep)(void *), void *context);
// Safe to call at any time, also twice.
void serialClose();
// Writes the whole text or closes the link: a write the port takes only part
// of (the device stopped reading) closes it with dropShortWrite, so no later
// line is glued to the cut one.
void serialWrite(const char *text);
// Whether the configuration sequence went out on this connection; a new
// connection starts without it. The protocol marks it before the first line,
// so a sequence cut short by a failed write is not repeated.
int serialCfgSent();
void serialMarkCfgSent();
// Takes the bytes that already wait in the driver's receive queue (at most
// maxBytesPerUpdate), without waiting, and hands each line they complete to
// takeLine, in order; the rest of a line waits for the next call. On a silent
// line no read is made at all. A failed query or read closes the link.
// takeLine runs with the link's lock held: it must not call into the link.
void serialTakeLines(TakeLineFn takeLine);
// The reason the link last closed by itself, once: dropNone after that.
LinkDrop takeLinkDrop();
// Fills the combo box with the ports that can be opened now.
void enumPorts(HWND comboBox);
