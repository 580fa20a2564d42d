#include "serial_spy.h"

#include "import_hook.h"

#include <cstring>

namespace {

SerialSpy spy;
volatile LONG ioDelayMs = 0; // set by the test's thread, read by the plug-in's callers

// The plug-in's open COM handles by port name, and what it wrote to each
// port; a handle number reused for another file leaves the table.
struct PortRecord {
    char name[16];
    HANDLE open; // INVALID_HANDLE_VALUE while closed
    unsigned long long written;
};
PortRecord ports[64];

PortRecord *recordOf(const char *name, bool add)
{
    for (PortRecord &p : ports)
        if (p.name[0] && lstrcmpiA(p.name, name) == 0)
            return &p;
    if (!add)
        return nullptr;
    for (PortRecord &p : ports)
        if (!p.name[0]) {
            lstrcpynA(p.name, name, sizeof p.name);
            p.open = INVALID_HANDLE_VALUE;
            return &p;
        }
    return nullptr;
}

PortRecord *recordOf(HANDLE h)
{
    for (PortRecord &p : ports)
        if (p.name[0] && p.open == h)
            return &p;
    return nullptr;
}

void forget(HANDLE h)
{
    while (PortRecord *p = recordOf(h))
        p->open = INVALID_HANDLE_VALUE;
}

typedef HANDLE(WINAPI *CreateFileAFn)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                      HANDLE);
typedef BOOL(WINAPI *CloseHandleFn)(HANDLE);
typedef BOOL(WINAPI *SetCommStateFn)(HANDLE, LPDCB);
typedef BOOL(WINAPI *SetCommTimeoutsFn)(HANDLE, LPCOMMTIMEOUTS);
typedef BOOL(WINAPI *ReadFileFn)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *WriteFileFn)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
CreateFileAFn realCreateFileA;
CloseHandleFn realCloseHandle;
SetCommStateFn realSetCommState;
SetCommTimeoutsFn realSetCommTimeouts;
ReadFileFn realReadFile;
WriteFileFn realWriteFile;

HANDLE WINAPI spyCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                             DWORD disposition, DWORD flags, HANDLE templ)
{
    HANDLE h = realCreateFileA(name, access, share, sa, disposition, flags, templ);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    forget(h);
    const char prefix[] = "\\\\.\\COM";
    if (name && strncmp(name, prefix, sizeof prefix - 1) == 0)
        if (PortRecord *p = recordOf(name + 4, true))
            p->open = h;
    return h;
}

BOOL WINAPI spyCloseHandle(HANDLE h)
{
    forget(h);
    return realCloseHandle(h);
}

BOOL WINAPI spySetCommState(HANDLE h, LPDCB dcb)
{
    spy.commStates++;
    if (dcb)
        spy.lastState = *dcb;
    return realSetCommState(h, dcb);
}

BOOL WINAPI spySetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS t)
{
    spy.commTimeouts++;
    if (t)
        spy.lastTimeouts = *t;
    return realSetCommTimeouts(h, t);
}

// The handle was taken before the wait: a call that uses a closed handle
// finds it closed, or reused, when it is carried out.
void slowDown()
{
    if (LONG ms = ioDelayMs)
        Sleep(static_cast<DWORD>(ms));
}

BOOL WINAPI spyReadFile(HANDLE h, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED overlapped)
{
    slowDown();
    BOOL ok = realReadFile(h, data, size, got, overlapped);
    if (ok && got)
        spy.bytesRead += *got;
    return ok;
}

BOOL WINAPI spyWriteFile(HANDLE h, LPCVOID data, DWORD size, LPDWORD written,
                         LPOVERLAPPED overlapped)
{
    slowDown();
    BOOL ok = realWriteFile(h, data, size, written, overlapped);
    // A write cut short by its time-out still put its first bytes on the line.
    if (written)
        if (PortRecord *p = recordOf(h))
            p->written += *written;
    return ok;
}

} // namespace

bool spyOnSerial(HMODULE module)
{
    spy = SerialSpy();
    ioDelayMs = 0;
    return redirectImport(module, "CreateFileA", &spyCreateFileA, &realCreateFileA) &&
           redirectImport(module, "CloseHandle", &spyCloseHandle, &realCloseHandle) &&
           redirectImport(module, "SetCommState", &spySetCommState, &realSetCommState) &&
           redirectImport(module, "SetCommTimeouts", &spySetCommTimeouts, &realSetCommTimeouts) &&
           redirectImport(module, "ReadFile", &spyReadFile, &realReadFile) &&
           redirectImport(module, "WriteFile", &spyWriteFile, &realWriteFile);
}

const SerialSpy &serialSpy() { return spy; }

void spySlowIo(DWORD ms) { InterlockedExchange(&ioDelayMs, static_cast<LONG>(ms)); }

unsigned long long spyBytesWrittenTo(const char *port)
{
    const PortRecord *p = recordOf(port, false);
    return p ? p->written : 0;
}

HANDLE spyOpenPort()
{
    HANDLE found = INVALID_HANDLE_VALUE;
    for (const PortRecord &p : ports) {
        if (!p.name[0] || p.open == INVALID_HANDLE_VALUE)
            continue;
        if (found != INVALID_HANDLE_VALUE)
            return INVALID_HANDLE_VALUE;
        found = p.open;
    }
    return found;
}
