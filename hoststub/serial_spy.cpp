#include "serial_spy.h"

#include "import_hook.h"

#include <cstring>
#include <vector>

namespace {

SerialSpy spy;
volatile LONG ioDelayMs = 0; // set by the test's thread, read by the plug-in's callers

// The plug-in may open ports on more than one thread (its link's attempts
// run on their own), so the tables below are kept under this lock.
SRWLOCK tableLock = SRWLOCK_INIT;

// What the plug-in wrote to each port, by name, over the whole process.
struct PortRecord {
    char name[16];
    unsigned long long written;
};
PortRecord ports[64];

// Its open COM handles: more than one may be open on the same port (the
// port list probes every port, the link's in use too under Wine, and an
// attempt may open a port the operator opened meanwhile). A handle number
// reused for another file leaves the table.
struct OpenHandle {
    HANDLE h; // INVALID_HANDLE_VALUE: a free row
    PortRecord *port;
    DWORD thread; // the thread that opened it
};
OpenHandle handles[64];

// Which threads opened COM ports, and how often.
struct Opener {
    DWORD thread;
    int opens;
};
Opener openers[16];

// Every try to open a COM port (opened or not): which thread, and when.
struct PortTry {
    DWORD thread;
    DWORD tick;
};
PortTry tries[1024];
int tryCount = 0;

// Opens held back: every thread's but the holder's waits at the gate.
HANDLE gate = nullptr;        // manual-reset: set while opens go through
volatile LONG holder = 0;     // the thread whose opens are not held; 0: none held
volatile LONG heldOpens = 0;  // opens waiting at the gate now
enum { gateGuardMs = 60000 }; // a test that forgot to open the gate still ends

// A drive that fills up under one file: its path, the handles the plug-in
// opened to it, the bytes still free and what a write that does not fit says.
struct FullDrive {
    char path[MAX_PATH];
    HANDLE handles[8];
    unsigned long room;
    DWORD code;
    int cutShort; // writes that did not fit
};
FullDrive drive;

void lockTable() { AcquireSRWLockExclusive(&tableLock); }
void unlockTable() { ReleaseSRWLockExclusive(&tableLock); }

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
            return &p;
        }
    return nullptr;
}

OpenHandle *rowOf(HANDLE h)
{
    for (OpenHandle &o : handles)
        if (o.port && o.h == h)
            return &o;
    return nullptr;
}

HANDLE *driveSlotOf(HANDLE h)
{
    for (HANDLE &d : drive.handles)
        if (d == h)
            return &d;
    return nullptr;
}

void forget(HANDLE h)
{
    while (OpenHandle *o = rowOf(h))
        *o = OpenHandle();
    if (HANDLE *d = driveSlotOf(h))
        *d = nullptr;
}

void noteOpen(HANDLE h, const char *name)
{
    PortRecord *p = recordOf(name, true);
    for (OpenHandle &o : handles)
        if (!o.port) {
            o.h = h;
            o.port = p;
            o.thread = GetCurrentThreadId();
            break;
        }
    DWORD self = GetCurrentThreadId();
    for (Opener &o : openers)
        if (o.thread == self || !o.thread) {
            o.thread = self;
            o.opens++;
            break;
        }
}

void waitAtGate()
{
    LONG exempt = holder;
    if (!exempt || static_cast<DWORD>(exempt) == GetCurrentThreadId())
        return;
    InterlockedIncrement(&heldOpens);
    WaitForSingleObject(gate, gateGuardMs);
    InterlockedDecrement(&heldOpens);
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
    const char prefix[] = "\\\\.\\COM";
    bool port = name && strncmp(name, prefix, sizeof prefix - 1) == 0;
    if (port) {
        // Noted as it begins, a held one too.
        lockTable();
        if (tryCount < static_cast<int>(sizeof tries / sizeof tries[0]))
            tries[tryCount++] = {GetCurrentThreadId(), GetTickCount()};
        unlockTable();
        waitAtGate();
    }
    HANDLE h = realCreateFileA(name, access, share, sa, disposition, flags, templ);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    DWORD code = GetLastError();
    lockTable();
    forget(h);
    if (port)
        noteOpen(h, name + 4);
    else if (drive.path[0] && lstrcmpiA(name, drive.path) == 0)
        if (HANDLE *d = driveSlotOf(nullptr))
            *d = h;
    unlockTable();
    SetLastError(code);
    return h;
}

BOOL WINAPI spyCloseHandle(HANDLE h)
{
    lockTable();
    forget(h);
    unlockTable();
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

// A write to the filling drive: what fits goes in, and the rest is refused.
BOOL writeToFullDrive(HANDLE h, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    lockTable();
    bool fits = size <= drive.room;
    DWORD part = fits ? size : static_cast<DWORD>(drive.room);
    DWORD code = drive.code;
    if (!fits)
        drive.cutShort++;
    unlockTable();
    DWORD put = 0;
    BOOL ok = realWriteFile(h, data, part, &put, overlapped);
    if (written)
        *written = put;
    lockTable();
    drive.room -= put;
    unlockTable();
    if (!ok || fits || code == 0)
        return ok;
    SetLastError(code);
    return FALSE;
}

bool onFullDrive(HANDLE h)
{
    lockTable();
    bool on = drive.path[0] && h && driveSlotOf(h);
    unlockTable();
    return on;
}

BOOL WINAPI spyWriteFile(HANDLE h, LPCVOID data, DWORD size, LPDWORD written,
                         LPOVERLAPPED overlapped)
{
    slowDown();
    if (onFullDrive(h))
        return writeToFullDrive(h, data, size, written, overlapped);
    BOOL ok = realWriteFile(h, data, size, written, overlapped);
    // A write cut short by its time-out still put its first bytes on the line.
    DWORD code = GetLastError();
    lockTable();
    if (written)
        if (OpenHandle *o = rowOf(h))
            o->port->written += *written;
    unlockTable();
    SetLastError(code);
    return ok;
}

} // namespace

bool spyOnSerial(HMODULE module)
{
    spy = SerialSpy();
    ioDelayMs = 0;
    spyHoldOpens(false);
    lockTable();
    for (OpenHandle &o : handles)
        o = OpenHandle();
    for (Opener &o : openers)
        o = Opener();
    tryCount = 0;
    unlockTable();
    spyFillDrive(nullptr, 0, 0);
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
    lockTable();
    const PortRecord *p = recordOf(port, false);
    unsigned long long written = p ? p->written : 0;
    unlockTable();
    return written;
}

// The open COM handles: how many, and the last one in *last.
static int openHandles(HANDLE *last)
{
    int open = 0;
    lockTable();
    for (const OpenHandle &o : handles)
        if (o.port) {
            *last = o.h;
            ++open;
        }
    unlockTable();
    return open;
}

HANDLE spyOpenPort()
{
    HANDLE found = INVALID_HANDLE_VALUE;
    return openHandles(&found) == 1 ? found : INVALID_HANDLE_VALUE;
}

int spyOpenPorts()
{
    HANDLE found = INVALID_HANDLE_VALUE;
    return openHandles(&found);
}

int spyPortOpensBy(DWORD thread)
{
    int opens = 0;
    lockTable();
    for (const Opener &o : openers)
        if (o.thread && (o.thread == thread || thread == 0))
            opens += o.opens;
    unlockTable();
    return opens;
}

void spyHoldOpens(bool hold)
{
    if (!gate)
        gate = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (hold) {
        ResetEvent(gate);
        InterlockedExchange(&holder, static_cast<LONG>(GetCurrentThreadId()));
    } else {
        InterlockedExchange(&holder, 0);
        SetEvent(gate);
    }
}

int spyHeldOpens() { return static_cast<int>(InterlockedCompareExchange(&heldOpens, 0, 0)); }

void spyFillDrive(const char *path, unsigned long room, DWORD code)
{
    lockTable();
    drive = FullDrive();
    if (path)
        lstrcpynA(drive.path, path, sizeof drive.path);
    drive.room = room;
    drive.code = code;
    unlockTable();
}

int spyWritesCutShort()
{
    lockTable();
    int n = drive.cutShort;
    unlockTable();
    return n;
}

namespace {

// The links open now (COM handles written to and not yet closed), and the
// counts since spyOnLinks; kept under the table's lock.
HANDLE openLinks[16];
int linksStarted = 0;
int linksClosed = 0;
WriteFileFn writeBehindLinks; // what the plug-in called before spyOnLinks
CloseHandleFn closeBehindLinks;

HANDLE *linkSlotOf(HANDLE h)
{
    for (HANDLE &l : openLinks)
        if (l == h)
            return &l;
    return nullptr;
}

BOOL WINAPI linkWriteFile(HANDLE h, LPCVOID data, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped)
{
    BOOL ok = writeBehindLinks(h, data, size, written, overlapped);
    DWORD code = GetLastError();
    lockTable();
    if (written && *written && rowOf(h) && !linkSlotOf(h))
        if (HANDLE *slot = linkSlotOf(INVALID_HANDLE_VALUE)) {
            *slot = h;
            ++linksStarted;
        }
    unlockTable();
    SetLastError(code);
    return ok;
}

BOOL WINAPI linkCloseHandle(HANDLE h)
{
    lockTable();
    if (HANDLE *l = linkSlotOf(h)) {
        *l = INVALID_HANDLE_VALUE;
        ++linksClosed;
    }
    unlockTable();
    return closeBehindLinks(h);
}

} // namespace

bool spyOnLinks(HMODULE module)
{
    lockTable();
    for (HANDLE &l : openLinks)
        l = INVALID_HANDLE_VALUE;
    linksStarted = linksClosed = 0;
    unlockTable();
    return redirectImport(module, "WriteFile", &linkWriteFile, &writeBehindLinks) &&
           redirectImport(module, "CloseHandle", &linkCloseHandle, &closeBehindLinks);
}

int spyLinksStarted()
{
    lockTable();
    int n = linksStarted;
    unlockTable();
    return n;
}

int spyLinksClosed()
{
    lockTable();
    int n = linksClosed;
    unlockTable();
    return n;
}

std::vector<DWORD> spyPortTriesElsewhere()
{
    DWORD self = GetCurrentThreadId();
    std::vector<DWORD> ticks;
    lockTable();
    for (int i = 0; i < tryCount; ++i)
        if (tries[i].thread != self)
            ticks.push_back(tries[i].tick);
    unlockTable();
    return ticks;
}

HANDLE spyPortOpenedBy(DWORD thread)
{
    HANDLE found = INVALID_HANDLE_VALUE;
    lockTable();
    for (const OpenHandle &o : handles)
        if (o.port && o.thread == thread)
            found = o.h;
    unlockTable();
    return found;
}
