#include "serial.h"

#include "line_dcb.h"
#include "plugin_locks.h"
#include "timings.h"

#include <cstdio>
#include <cstring>

namespace {

// One connection and what it carries. A new connection starts from
// startConnection, so nothing of an earlier one (a cut line, the
// configuration flag) leaks into it.
struct SerialLink {
    HANDLE hSerial = INVALID_HANDLE_VALUE; // the open port
    char comPort[portNameSize] = "";       // the port last asked for, such as "COM3"
    int connected = 0;                     // 1 exactly while hSerial is valid
    int cfgSent = 0;                       // the configuration sequence went out on this connection
    LineAssembler reader = {};             // the received line being gathered
    unsigned long connectionCount = 0;     // connections opened so far; names the current one
    DWORD openedAt = 0;                    // GetTickCount when it opened
    // Why this connection closed by itself; dropNone until it does.
    LinkDrop lastDrop = dropNone;
};

// Brace-initialized, so the initial values lie in the DLL's data (the
// invalid handle is no constant expression) rather than being set at load.
SerialLink serialLink = {};

} // namespace

// Update may run on another thread than the window's Conectar and
// Desconectar: the handle and the state above are touched only while
// lockLink is held, across open, close, read and write, so no thread uses a
// handle the other closed (or its number, reused for another file). A
// write's time-out bounds how long the other thread waits.

// What a new connection on the open `port` starts with; the port name is kept.
static void startConnection(HANDLE port)
{
    serialLink.hSerial = port;
    serialLink.connected = 1;
    serialLink.cfgSent = 0; // a new connection gets the configuration sequence again
    serialLink.reader = {}; // a line cut by the last hang-up is not this one's
    serialLink.connectionCount++;
    serialLink.openedAt = GetTickCount();
    serialLink.lastDrop = dropNone;
}

LinkFacts serialFacts()
{
    LinkFacts facts;
    LockHold hold(lockLink);
    facts.connected = serialLink.connected;
    memcpy(facts.comPort, serialLink.comPort, sizeof facts.comPort);
    facts.connectionCount = serialLink.connectionCount;
    facts.openedAt = serialLink.openedAt;
    facts.lastDrop = serialLink.lastDrop;
    return facts;
}

int serialConnected()
{
    LockHold hold(lockLink);
    return serialLink.connected;
}

static void devicePath(const char *name, char *path, size_t size)
{
    // "\\.\" reaches COM10 and above too, which the bare name does not.
    snprintf(path, size, "\\\\.\\%s", name);
}

static HANDLE openPort(const char *name)
{
    char path[devicePathSize];
    devicePath(name, path, sizeof path);
    // Exclusive, synchronous: one owner, and every read/write returns within
    // the time-outs below instead of through overlapped completion.
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Line settings and time-outs of a freshly opened port; 0 when the driver
// refuses any of them, with the step in *step and its code in GetLastError.
static int configurePort(HANDLE port, OpenStep *step)
{
    *step = openGetState;
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return 0;
    setLineFormat(dcb);
    // Every flag the link relies on is set here, whatever a terminal program
    // used on this port before left behind: with XON/XOFF a noise byte 0x13
    // from the device would stop every frame, with DSR sensitivity nothing
    // would arrive, and NUL stripping would eat bytes.
    dcb.fBinary = TRUE; // Windows supports binary mode only
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE; // no handshake of any kind
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE; // some boards reset on DTR: keep it low
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE; // bytes arrive as sent, none replaced
    dcb.fNull = FALSE;      // nor dropped
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    // With abort-on-error a single framing or overrun error, likely beside a
    // plasma arc, fails every read and write until cleared, which would drop
    // the link; serialQueued clears such errors instead.
    dcb.fAbortOnError = FALSE;
    // XonChar, XoffChar, XonLim, XoffLim, ErrorChar, EofChar and EvtChar
    // stay as the driver reports them: no flag above uses them.
    *step = openSetState;
    if (!SetCommState(port, &dcb))
        return 0;

    // Bound every call, since all of them run inside the host's Update. A
    // read returns at once with what the driver already holds: the queue's
    // count can run ahead of what a read delivers, and a read that waited for
    // the rest would hold the host for its whole time-out. A write of any
    // length waits at most portWriteTimeoutMs.
    COMMTIMEOUTS timeouts;
    memset(&timeouts, 0, sizeof timeouts);
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = portWriteTimeoutMs;
    *step = openSetTimeouts;
    return SetCommTimeouts(port, &timeouts) ? 1 : 0;
}

// serialClose with the lock held.
static void closeLocked()
{
    if (serialLink.hSerial != INVALID_HANDLE_VALUE) {
        CloseHandle(serialLink.hSerial);
        serialLink.hSerial = INVALID_HANDLE_VALUE;
    }
    serialLink.connected = 0;
}

HANDLE serialOpenPort(const char *name, OpenFailure *failure)
{
    OpenFailure why;
    HANDLE h = openPort(name);
    if (h == INVALID_HANDLE_VALUE) {
        why.code = GetLastError();
    } else if (!configurePort(h, &why.step)) {
        // Settings unknown, time-outs maybe none: such a port could block the
        // host in every Update. Give it back and report why, as a failed open.
        why.code = GetLastError();
        CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE && failure)
        *failure = why;
    return h;
}

// serialOpen with the lock held.
static int openLocked(const char *name, OpenFailure *failure)
{
    closeLocked();
    snprintf(serialLink.comPort, sizeof serialLink.comPort, "%s", name);
    HANDLE h = serialOpenPort(serialLink.comPort, failure);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    startConnection(h);
    return 1;
}

int serialAdopt(const char *name, HANDLE port, int (*keep)(const CareAttempt &, unsigned long),
                const CareAttempt &attempt)
{
    int kept = 0;
    {
        LockHold hold(lockLink);
        // Asked under the lock, so a Conectar or Desconectar either came
        // before (and is seen) or closes this connection after.
        kept = !serialLink.connected && keep(attempt, serialLink.connectionCount + 1);
        if (kept) {
            snprintf(serialLink.comPort, sizeof serialLink.comPort, "%s", name);
            startConnection(port);
        }
    }
    if (!kept)
        CloseHandle(port);
    return kept;
}

unsigned long serialOpen(const char *name, OpenFailure *failure)
{
    LockHold hold(lockLink);
    return openLocked(name, failure) ? serialLink.connectionCount : 0;
}

void serialClose()
{
    LockHold hold(lockLink);
    closeLocked();
}

// Closes the link and keeps the reason; the lock is held.
static void dropLink(LinkDrop why)
{
    closeLocked();
    serialLink.lastDrop = why;
}

// Writes the whole text, or closes the link; the lock is held. Whether the
// link is still open after it.
static bool writeLocked(const char *text)
{
    if (serialLink.hSerial == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = static_cast<DWORD>(strlen(text));
    DWORD written = 0;
    if (!WriteFile(serialLink.hSerial, text, size, &written, nullptr))
        dropLink(dropWriteFailed); // the device has gone away
    else if (written != size)
        dropLink(dropShortWrite); // timed out part-way: the device takes no more
    return serialLink.hSerial != INVALID_HANDLE_VALUE;
}

void serialSendFrame(const char *const *cfgLines, int cfgCount, const char *frame)
{
    LockHold hold(lockLink);
    if (serialLink.hSerial == INVALID_HANDLE_VALUE)
        return;
    if (!serialLink.cfgSent) {
        serialLink.cfgSent = 1; // marked first: not repeated on this connection
        for (int i = 0; i < cfgCount; ++i)
            if (!writeLocked(cfgLines[i]))
                return;
    }
    writeLocked(frame);
}

// Reads what the driver already holds, at most size bytes, without waiting:
// the count, 0 when nothing was there, when closed, or when the read failed
// (which closes the link). The lock is held, as for serialQueued.
static int serialRead(char *buf, int size)
{
    if (serialLink.hSerial == INVALID_HANDLE_VALUE || size <= 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(serialLink.hSerial, buf, static_cast<DWORD>(size), &got, nullptr)) {
        dropLink(dropReadFailed); // the device has gone away
        return 0;
    }
    return static_cast<int>(got); // 0: the driver held nothing after all
}

// Bytes waiting in the driver's receive queue, without waiting, into *queued;
// clears a line error. 0 when closed, or when the query failed (which closes
// the link).
static int serialQueued(unsigned long *queued)
{
    *queued = 0;
    if (serialLink.hSerial == INVALID_HANDLE_VALUE)
        return 0;
    DWORD errors = 0;
    COMSTAT stat;
    memset(&stat, 0, sizeof stat);
    // Also clears a line error (framing, overrun, parity): the bytes around
    // it are just noise to the line reader, and the link goes on.
    if (!ClearCommError(serialLink.hSerial, &errors, &stat)) {
        dropLink(dropPortFailed); // as a failed read: the port is no longer usable
        return 0;
    }
    *queued = stat.cbInQue;
    return 1;
}

void serialTakeLines(void (*takeLine)(const HostLink &, const char *), const HostLink &host)
{
    LineBatch lines;
    {
        // Held while the bytes become lines, since the line being gathered
        // belongs to the connection; the lines are handed on after.
        LockHold hold(lockLink);
        unsigned long queued = 0;
        if (serialQueued(&queued))
            drainQueue(serialLink.reader, queued, serialRead, lines);
    }
    for (const char *line = nextLine(lines, nullptr); line; line = nextLine(lines, line))
        takeLine(host, line);
}

void enumPorts(PortList *ports)
{
    ports->count = 0;
    for (int i = 1; i <= maxPortNumber; ++i) {
        char *name = ports->names[ports->count];
        snprintf(name, portNameSize, "COM%d", i);
        // A port that opens now exists and is free; nothing is configured.
        HANDLE h = openPort(name);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(h);
        ports->count++;
    }
}
