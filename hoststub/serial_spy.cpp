#include "serial_spy.h"

#include "import_hook.h"

namespace {

SerialSpy spy;

typedef BOOL(WINAPI *SetCommStateFn)(HANDLE, LPDCB);
typedef BOOL(WINAPI *SetCommTimeoutsFn)(HANDLE, LPCOMMTIMEOUTS);
typedef BOOL(WINAPI *ReadFileFn)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
SetCommStateFn realSetCommState;
SetCommTimeoutsFn realSetCommTimeouts;
ReadFileFn realReadFile;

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

BOOL WINAPI spyReadFile(HANDLE h, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED overlapped)
{
    BOOL ok = realReadFile(h, data, size, got, overlapped);
    if (ok && got)
        spy.bytesRead += *got;
    return ok;
}

} // namespace

bool spyOnSerial(HMODULE module)
{
    spy = SerialSpy();
    return redirectImport(module, "SetCommState", &spySetCommState, &realSetCommState) &&
           redirectImport(module, "SetCommTimeouts", &spySetCommTimeouts, &realSetCommTimeouts) &&
           redirectImport(module, "ReadFile", &spyReadFile, &realReadFile);
}

const SerialSpy &serialSpy() { return spy; }
