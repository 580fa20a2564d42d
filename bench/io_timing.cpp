#include "io_timing.h"

#include <cstring>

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
    if (ok && got)
        times.bytesRead += *got;
    return ok;
}

BOOL WINAPI timedClearCommError(HANDLE h, LPDWORD errors, LPCOMSTAT stat)
{
    double a = thcNowMs();
    BOOL ok = realClearCommError(h, errors, stat);
    times.queryMs += thcNowMs() - a;
    times.queued = ok && stat ? stat->cbInQue : 0;
    return ok;
}

// The import address table entry of `name` from kernel32 in `module`.
void **importSlot(HMODULE module, const char *name)
{
    BYTE *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<char *>(base + imp->Name), "kernel32.dll") != 0)
            continue;
        DWORD lookup = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + lookup);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char *>(byName->Name), name) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

template <typename Fn> bool redirect(HMODULE module, const char *name, Fn wrapper, Fn *real)
{
    void **slot = importSlot(module, name);
    DWORD old;
    if (!slot || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        return false;
    *real = reinterpret_cast<Fn>(*slot);
    *slot = reinterpret_cast<void *>(wrapper);
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}

} // namespace

bool timeSerialCalls(HMODULE module)
{
    return redirect(module, "WriteFile", &timedWriteFile, &realWriteFile) &&
           redirect(module, "ReadFile", &timedReadFile, &realReadFile) &&
           redirect(module, "ClearCommError", &timedClearCommError, &realClearCommError);
}

IoTimes takeIoTimes()
{
    IoTimes t = times;
    times = IoTimes();
    return t;
}
