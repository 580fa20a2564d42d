/*
 * Wraps three serial imports of the plug-in's module with timers: each wrapper calls the real
 * function that redirectImport saved, then adds its elapsed ms to one shared IoTimes. takeIoTimes
 * hands back those totals and zeroes them, so a caller that takes them just before and just after
 * an Update gets that Update's figures alone.
 */
#include "io_timing.h"

#include "import_hook.h"
#include "testhost.h"

namespace {

IoTimes times;

typedef BOOL(WINAPI *WriteFileFn)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *ReadFileFn)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *ClearCommErrorFn)(HANDLE, LPDWORD, LPCOMSTAT);
WriteFileFn realWriteFile;
ReadFileFn realReadFile;
ClearCommErrorFn realClearCommError;

BOOL WINAPI timedWriteFile(HANDLE h, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped)
{
    double a = thcNowMs();
    BOOL ok = realWriteFile(h, data, size, written, overlapped);
    times.writeMs += thcNowMs() - a;
    return ok;
}

BOOL WINAPI timedReadFile(HANDLE h, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED overlapped)
{
    double a = thcNowMs();
    BOOL ok = realReadFile(h, data, size, got, overlapped);
    double ms = thcNowMs() - a;
    times.reads++;
    times.readMs += ms;
    if (ms > times.longestReadMs)
        times.longestReadMs = ms;
    // Bytes are added only when the read succeeded and a count pointer was given.
    if (ok && got)
        times.bytesRead += *got;
    return ok;
}

BOOL WINAPI timedClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat)
{
    double a = thcNowMs();
    BOOL ok = realClearCommError(h, errors, stat);
    times.queryMs += thcNowMs() - a;
    // Overwritten, not summed, so it holds the last call's count; 0 when the call failed or no
    // COMSTAT was passed.
    times.queued = ok && stat ? stat->cbInQue : 0;
    return ok;
}

} // namespace

bool timeSerialCalls(HMODULE module)
{
    return redirectImport(module, "WriteFile", &timedWriteFile, &realWriteFile) &&
           redirectImport(module, "ReadFile", &timedReadFile, &realReadFile) &&
           redirectImport(module, "ClearCommError", &timedClearCommError, &realClearCommError);
}

IoTimes takeIoTimes()
{
    IoTimes t = times;
    times = IoTimes();
    return t;
}
