// The serial link to the THC device: one COM port at a time, synchronous I/O.
// serial.cpp owns the link's state; everyone else asks through these functions,
// from any thread: each takes the link's one lock for as long as it needs.
#pragma once
#include "bounds.h"
#include "host.h"
#include "line_reader.h"
#include "link_facts.h"

#include <windows.h>

LinkFacts serialFacts();
int serialConnected();

// The new connection's number when the port is open; 0 with the step that
// failed and its code in *failure (when not null).
unsigned long serialOpen(const char *name, OpenFailure *failure);
// An open made away from the link, where its time cannot hold the host: the
// port opened and configured as serialOpen does, or INVALID_HANDLE_VALUE with
// the failure in *failure (when not null). The link is not touched.
HANDLE serialOpenPort(const char *name, OpenFailure *failure);
// Makes `port`, opened by serialOpenPort for the link's care's `attempt`,
// the link's new connection when no link is open and keep(attempt, number),
// asked with the link's lock held (it must not call into the link) and the
// number the connection would get, still wants it; else closes it. 1 when kept.
struct CareAttempt; // link_care.cpp's
int serialAdopt(const char *name, HANDLE port, int (*keep)(const CareAttempt &, unsigned long),
                const CareAttempt &attempt);
// Safe to call at any time, also twice.
void serialClose();
// One Update's lines on the connection open now, all under one hold of the
// link's lock, so that a Conectar or Desconectar on another thread comes
// before or after all of them: the cfgCount configuration lines when this
// connection has not had them, then the frame. The configuration is marked
// sent before its first line, so a sequence cut short by a failed write is
// not repeated. Each text goes out whole or closes the link: a write the
// port takes only part of (the device stopped reading) closes it with
// dropShortWrite, so no later line is glued to the cut one; nothing is
// written after that. Nothing while no port is open.
void serialSendFrame(const char *const *cfgLines, int cfgCount, const char *frame);
// Takes the bytes that already wait in the driver's receive queue (at most
// maxBytesPerUpdate), without waiting, and hands each line they complete to
// takeLine(host, line), in order, after the link's lock is let go: it may
// call into the link. The rest of a line waits for the next call. On a
// silent line no read is made at all. A failed query or read closes the link.
void serialTakeLines(void (*takeLine)(const HostLink &, const char *), const HostLink &host);
// The ports that can be opened now, COM1 up, in order.
struct PortList {
    int count = 0;
    char names[maxPortNumber][portNameSize];
};
void enumPorts(PortList *ports);
