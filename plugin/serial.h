// The serial link to the THC device: one COM port at a time, synchronous I/O.
#pragma once
#include "bounds.h"
#include "line_reader.h"

#include <windows.h>

// Why the link closed by itself, for the window to tell the operator.
enum LinkDrop {
    dropNone,
    dropShortWrite, // the port took only part of a line: the device stopped reading
};

// One connection and what it carries. A new connection starts from
// startConnection, so nothing of an earlier one (a cut line, the
// configuration flag) leaks into it.
struct SerialLink {
    HANDLE hSerial;                // the open port, or INVALID_HANDLE_VALUE
    char comPort[portNameSize];    // the port last asked for, such as "COM3"
    int connected;                 // 1 exactly while hSerial is valid
    int cfgSent;                   // the configuration sequence went out on this connection
    LineAssembler reader;          // the received line being gathered
    unsigned long connectionCount; // connections opened so far; names the current one
    DWORD openedAt;                // GetTickCount when it opened
    // A LinkDrop, set by Update's thread and taken by the window's.
    volatile LONG dropReason;
};

extern SerialLink serialLink;

// What a new connection on the open `port` starts with; the port name is kept.
void startConnection(SerialLink &link, HANDLE port);

// 1 when the port is open; 0 with the failed open's code still in GetLastError.
int serialOpen(const char *name);
// Safe to call at any time, also twice.
void serialClose();
// Writes the whole text or closes the link: a write the port takes only part
// of (the device stopped reading) closes it with dropShortWrite, so no later
// line is glued to the cut one.
void serialWrite(const char *text);
// Reads what the driver already holds, at most size bytes, without waiting:
// the count, 0 when nothing was there, when closed, or when the read failed
// (which closes the link).
int serialRead(char *buf, int size);
// Bytes waiting in the driver's receive queue, without waiting, into *queued;
// clears a line error. 0 when closed, or when the query failed (which closes
// the link).
int serialQueued(unsigned long *queued);
// The reason the link last closed by itself, once: dropNone after that.
LinkDrop takeLinkDrop();
// Fills the combo box with the ports that can be opened now.
void enumPorts(HWND comboBox);
