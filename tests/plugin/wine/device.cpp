/*
 * Plays the device end of a COM port pair. deviceOpen gives the port the plug-in's line format and
 * timeouts under which every ReadFile returns at once, and the read helpers build on that by
 * polling: deviceRead loops on readSome until enough bytes have come or a minute passes with none,
 * and deviceTakeWaiting keeps reading until one read brings nothing.
 */
#include "device.h"

#include "line_dcb.h"

#include <cstring>

HANDLE deviceOpen(const char *port)
{
    std::string path = std::string("\\\\.\\") + port;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    DCB dcb;
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    setLineFormat(dcb); // the plug-in's line
    SetCommState(h, &dcb);
    // Reads return at once with whatever has arrived.
    COMMTIMEOUTS t;
    memset(&t, 0, sizeof t);
    t.ReadIntervalTimeout = MAXDWORD;
    // A write gives up after about a second instead of blocking for good.
    t.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(h, &t);
    return h;
}

void deviceClose(HANDLE *device)
{
    if (*device != INVALID_HANDLE_VALUE)
        CloseHandle(*device);
    *device = INVALID_HANDLE_VALUE;
}

void deviceWrite(HANDLE device, const std::string &bytes)
{
    DWORD written = 0;
    WriteFile(device, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One read of what has come so far; false when the port failed.
static bool readSome(HANDLE device, std::string *out)
{
    char buf[1024];
    DWORD got = 0;
    if (!ReadFile(device, buf, sizeof buf, &got, nullptr))
        return false;
    out->append(buf, got);
    return true;
}

std::string deviceRead(HANDLE device, size_t bytes)
{
    const DWORD guardMs = 60000;
    std::string out;
    DWORD lastProgress = GetTickCount();
    while (out.size() < bytes) {
        size_t had = out.size();
        if (!readSome(device, &out))
            break;
        // The minute counts from the last read that brought bytes, so a slow line that keeps
        // moving is never cut off.
        if (out.size() > had)
            lastProgress = GetTickCount();
        else if (GetTickCount() - lastProgress > guardMs)
            break;
        else
            Sleep(5);
    }
    return out;
}

std::string deviceTakeWaiting(HANDLE device)
{
    std::string out;
    // had starts at 1 so that the loop runs at least once with out still empty; it stops after a
    // read that adds nothing.
    for (size_t had = 1; out.size() != had;) {
        had = out.size();
        if (!readSome(device, &out))
            break;
    }
    return out;
}
