#include "serial.h"

#include "protocol.h"

#include <cstdio>
#include <cstring>

HANDLE hSerial = INVALID_HANDLE_VALUE;
char comPort[portNameSize];
int connected = 0;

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
// refuses any of them, with its code in GetLastError.
static int configurePort(HANDLE port)
{
    // Start from the driver's current state so flow control and the XON/XOFF
    // characters stay as the port has them; set only what the device needs.
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return 0;
    dcb.BaudRate = CBR_19200; // the device's fixed line speed
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fDtrControl = DTR_CONTROL_DISABLE; // some boards reset on DTR: keep it low
    dcb.fRtsControl = RTS_CONTROL_DISABLE; // no hardware handshake on this link
    // With abort-on-error a single framing or overrun error, likely beside a
    // plasma arc, fails every read and write until cleared, which would drop
    // the link; serialQueued clears such errors instead.
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb))
        return 0;

    // Bound every call, since all of them run inside the host's Update. A
    // read returns at once with what the driver already holds: the queue's
    // count can run ahead of what a read delivers, and a read that waited for
    // the rest would hold the host for its whole time-out. A write of any
    // length waits at most ~50 ms.
    COMMTIMEOUTS timeouts;
    memset(&timeouts, 0, sizeof timeouts);
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 50;
    return SetCommTimeouts(port, &timeouts) ? 1 : 0;
}

int serialOpen(const char *name)
{
    serialClose();
    snprintf(comPort, sizeof comPort, "%s", name);
    HANDLE h = openPort(comPort);
    if (h != INVALID_HANDLE_VALUE && !configurePort(h)) {
        // Settings unknown, time-outs maybe none: such a port could block the
        // host in every Update. Give it back and report why, as a failed open.
        DWORD code = GetLastError();
        CloseHandle(h);
        SetLastError(code);
        h = INVALID_HANDLE_VALUE;
    }
    hSerial = h;
    if (h == INVALID_HANDLE_VALUE)
        return 0; // GetLastError still holds the failure's code for the caller

    connected = 1;
    cfgSent = 0; // a new connection gets the configuration sequence again
    return 1;
}

void serialClose()
{
    if (hSerial != INVALID_HANDLE_VALUE) {
        CloseHandle(hSerial);
        hSerial = INVALID_HANDLE_VALUE;
    }
    connected = 0;
}

void serialWrite(const char *text)
{
    if (hSerial == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    // A short write on time-out is not retried: the next frame supersedes it.
    if (!WriteFile(hSerial, text, static_cast<DWORD>(strlen(text)), &written, nullptr))
        serialClose(); // the device has gone away
}

int serialRead(char *buf, int size)
{
    if (hSerial == INVALID_HANDLE_VALUE || size <= 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(hSerial, buf, static_cast<DWORD>(size), &got, nullptr)) {
        serialClose(); // the device has gone away
        return 0;
    }
    return static_cast<int>(got); // 0: the driver held nothing after all
}

int serialQueued(unsigned long *queued)
{
    *queued = 0;
    if (hSerial == INVALID_HANDLE_VALUE)
        return 0;
    DWORD errors = 0;
    COMSTAT stat;
    memset(&stat, 0, sizeof stat);
    // Also clears a line error (framing, overrun, parity): the bytes around
    // it are just noise to the line reader, and the link goes on.
    if (!ClearCommError(hSerial, &errors, &stat)) {
        serialClose(); // as a failed read: the port is no longer usable
        return 0;
    }
    *queued = stat.cbInQue;
    return 1;
}

void enumPorts(HWND comboBox)
{
    SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
    for (int i = 1; i <= maxPortNumber; ++i) {
        char name[portNameSize];
        snprintf(name, sizeof name, "COM%d", i);
        // A port that opens now exists and is free; nothing is configured.
        HANDLE h = openPort(name);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(h);
        SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}
