// The soak of soak.h: one host process, its figures before and after, and
// the five slowest Updates taken apart.
#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32, no psapi.dll
#include "soak.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host_session.h"
#include "io_timing.h"
#include "link_window.h"
#include "status_text.h"
#include "interface_map.h"
#include "testhost.h"

namespace {

// What the process holds, as Wine lets it be measured: the open kernel
// handles, found by asking GetHandleInformation about every handle value up
// to 0x20000 (Wine's GetProcessHandleCount answers 0); the bytes in use in
// every heap of the process, by walking them with HeapWalk (the C runtime's
// malloc among them); the private bytes from GetProcessMemoryInfo; the
// top-level windows of this thread.
struct Usage {
    DWORD handles;
    double heapKb, privateKb;
    int windows;
};

BOOL CALLBACK countWindow(HWND, LPARAM n)
{
    ++*reinterpret_cast<int *>(n);
    return TRUE;
}

Usage measureUsage()
{
    Usage u = {};
    for (ULONG_PTR h = 4; h < 0x20000; h += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags))
            u.handles++;
    }
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    double bytes = 0;
    for (DWORD i = 0; i < n && i < 256; i++) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY e = {};
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += e.cbData;
        HeapUnlock(heaps[i]);
    }
    u.heapKb = bytes / 1024.0;
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc))
        u.privateKb = pmc.PagefileUsage / 1024.0;
    EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&u.windows));
    return u;
}

void printUsage(const char *when, const Usage &u)
{
    printf("%s_handles=%lu\n%s_heap_kb=%.1f\n%s_private_kb=%.0f\n%s_windows=%d\n", when,
           static_cast<unsigned long>(u.handles), when, u.heapKb, when, u.privateKb, when,
           u.windows);
}

// Where one Update spent its time: the configuration lines go out before the
// settings are read (told apart by the host calls), and the serial calls are
// timed through the plug-in's imports.
struct UpdateParts {
    double startS, hold;
    double beforeSettings, settings;
    IoTimes io;
    int lines;
    bool firstAfterConnect;
    double cpuWait; // runnable but not running, from the scheduler; -1 when unknown
};

// The calling thread's time spent runnable but waiting for a CPU, from
// Linux's /proc/thread-self/schedstat (ns; its second figure, brought up to
// date whenever the thread is switched in), reached through Wine's Z: drive.
// Tells an Update that the machine held up from one that blocked. (The first
// figure, time on a CPU, is only brought up to date at the scheduler's tick.)
HANDLE openThreadClock()
{
    return CreateFileA("Z:\\proc\\thread-self\\schedstat", GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool readCpuWait(HANDLE file, double *waitMs)
{
    char text[128];
    DWORD got = 0;
    if (file == INVALID_HANDLE_VALUE || SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
        !ReadFile(file, text, sizeof text - 1, &got, nullptr))
        return false;
    text[got] = '\0';
    unsigned long long run = 0, wait = 0;
    if (sscanf(text, "%llu %llu", &run, &wait) != 2)
        return false;
    *waitMs = static_cast<double>(wait) / 1e6;
    return true;
}

UpdateParts partsOf(double start, double end, bool firstAfterConnect, const IoTimes &io,
                    double cpuWait)
{
    UpdateParts p = {};
    p.hold = end - start;
    p.io = io;
    p.firstAfterConnect = firstAfterConnect;
    p.cpuWait = cpuWait;
    const std::vector<ThcHostCall> &log = thcHostLog();
    if (log.empty())
        return p; // not connected: nothing was done
    double firstAsk = log.front().ms, lastAsk = firstAsk;
    for (const ThcHostCall &c : log) {
        if (c.kind == ThcHostCall::GetDRO || c.kind == ThcHostCall::GetLED)
            lastAsk = c.ms;
        if (c.kind == ThcHostCall::SetDRO && c.number == droArcVoltage)
            p.lines++;
    }
    p.beforeSettings = firstAsk - start;
    p.settings = lastAsk - firstAsk;
    return p;
}

void printParts(int rank, const UpdateParts &p)
{
    printf("soak_slow_%d=%.1f ms at %.1f s: %.1f before the settings%s, %.1f reading them, "
           "WriteFile %.1f, ClearCommError %.1f (%lu bytes waiting), %d ReadFile %.1f (longest "
           "%.1f, %lu bytes), %d lines; waiting for a CPU %.1f\n",
           rank, p.hold, p.startS, p.beforeSettings,
           p.firstAfterConnect ? " (configuration sent)" : "", p.settings, p.io.writeMs,
           p.io.queryMs, p.io.queued, p.io.reads, p.io.readMs, p.io.longestReadMs, p.io.bytesRead,
           p.lines, p.cpuWait);
}

const double holdLimitMs = 30.0;  // no Update may hold the host longer
const double soakGapMs = 5.0;     // between the soak's Updates
const DWORD handleSlack = 8;      // Wine's own caches may hold a few more
const double heapSlackKb = 256.0; // likewise for its heaps

// The link window and the port the soak connects it to.
struct SoakLink {
    HWND window, disconnect;
    const char *port;
    int failedConnects; // attempts that found the device away
};

// Connects from the window, waiting for the device while it is away (after a
// hang-up); false after 30 s.
bool reconnect(SoakLink &l)
{
    double deadline = thcNowMs() + 30000;
    while (!connectFromWindow(l.window, l.port)) {
        ++l.failedConnects;
        if (thcNowMs() > deadline) {
            fprintf(stderr, "thc_bench: for 30 s the status line said \"%s\"\n",
                    windowTextOf(linkControl(l.window, ctlStatus)).c_str());
            return false;
        }
        pumpUntil(thcNowMs() + 20);
    }
    return true;
}

void disconnectAndSettle(SoakLink &l, double ms)
{
    SendMessageA(l.disconnect, BM_CLICK, 0, 0);
    pumpUntil(thcNowMs() + ms);
    thcHostClearLog();
}

// Keeps the five longest Updates, longest first.
void keepSlowest(std::vector<UpdateParts> *slowest, const UpdateParts &p)
{
    auto at = std::find_if(slowest->begin(), slowest->end(),
                           [&](const UpdateParts &q) { return p.hold > q.hold; });
    slowest->insert(at, p);
    if (slowest->size() > 5)
        slowest->pop_back();
}

struct UpdateRun {
    size_t calls;
    double seconds, median, p99, worst, hangupWorst;
    int hangups, lines;
    std::vector<UpdateParts> slowest; // the five longest, longest first
};

// Updates every few milliseconds (20 times the host's rate, so that 100 000
// of them take minutes, not hours) against a device at line speed, until
// `updates` calls and `hangups` device hang-ups have passed. A dropped link
// (the device hung up) shows in the status line at the next tick, and is
// connected again once the device is back. False, with a message, when the
// device stays away.
bool runUpdateLoop(ThcPlugin &plugin, SoakLink &l, int updates, int hangups, UpdateRun *run)
{
    if (!reconnect(l)) {
        fail("the port did not connect for the Updates");
        return false;
    }
    std::vector<double> hold; // freed before the end is measured
    HANDLE threadClock = openThreadClock();
    // The Update that meets a hang-up is the last one that asked the host for
    // its values before one that did not (the link was closed by then).
    bool wasUp = false, fresh = true, ok = true;
    double t0 = thcNowMs();
    while (static_cast<int>(hold.size()) < updates || run->hangups < hangups) {
        double waitBefore = 0, waitAfter = 0;
        bool clocked = readCpuWait(threadClock, &waitBefore);
        takeIoTimes();
        double a = thcNowMs();
        plugin.Update();
        double b = thcNowMs(), h = b - a;
        IoTimes io = takeIoTimes();
        clocked = clocked && readCpuWait(threadClock, &waitAfter);
        bool up = !thcHostLog().empty();
        if (wasUp && !up)
            run->hangupWorst = std::max(run->hangupWorst, hold.back());
        if (run->slowest.size() < 5 || h > run->slowest.back().hold) {
            UpdateParts p = partsOf(a, b, fresh, io, clocked ? waitAfter - waitBefore : -1);
            p.startS = (a - t0) / 1000.0;
            keepSlowest(&run->slowest, p);
        }
        fresh = false;
        hold.push_back(h);
        wasUp = up;
        run->lines += countSetDro();
        pumpUntil(thcNowMs() + soakGapMs);
        if (windowTextOf(linkControl(l.window, ctlStatus)) == textDisconnected) {
            ++run->hangups;
            if (!reconnect(l)) {
                ok = !fail("the device did not come back after a hang-up");
                break;
            }
            fresh = true;
        }
        if (thcNowMs() - t0 > 3600e3) {
            ok = !fail("the soak ran over an hour");
            break;
        }
    }
    run->seconds = (thcNowMs() - t0) / 1000.0;
    if (threadClock != INVALID_HANDLE_VALUE)
        CloseHandle(threadClock);
    run->calls = hold.size();
    run->median = percentile(hold, 0.5);
    run->p99 = percentile(hold, 0.99);
    run->worst = percentile(hold, 1.0);
    return ok;
}

// Each limit the soak holds the plug-in to; 1, with a message for each broken
// one, or 0.
int verdict(const Usage &start, const Usage &end, double worst)
{
    int status = 0;
    if (worst > holdLimitMs) {
        fprintf(stderr, "thc_bench: an Update held the host %.1f ms, over %.0f ms\n", worst,
                holdLimitMs);
        status = 1;
    }
    if (end.handles > start.handles + handleSlack) {
        fprintf(stderr, "thc_bench: handles grew from %lu to %lu\n",
                static_cast<unsigned long>(start.handles), static_cast<unsigned long>(end.handles));
        status = 1;
    }
    if (end.heapKb > start.heapKb + heapSlackKb) {
        fprintf(stderr, "thc_bench: heap in use grew from %.0f to %.0f KB\n", start.heapKb,
                end.heapKb);
        status = 1;
    }
    if (end.windows != start.windows) {
        fprintf(stderr, "thc_bench: %d top-level windows at the start, %d at the end\n",
                start.windows, end.windows);
        status = 1;
    }
    return status;
}

} // namespace

int runSoak(const char *dll, const char *port, int cycles, int updates, int hangups)
{
    HostSession host;
    if (!openSession(dll, &host))
        return 1;
    ThcPlugin &plugin = host.plugin;
    if (!timeSerialCalls(plugin.module))
        return fail("cannot time the plug-in's serial calls (imports not found)");
    SoakLink l = {host.window, linkControl(host.window, ctlDisconnect), port, 0};

    // One warm-up cycle, so that first-use allocations of Wine and the
    // runtime count in the starting figures, not as growth.
    if (!reconnect(l))
        return fail("the port did not connect (is thcsim running on it?)");
    for (int i = 0; i < 50; i++)
        plugin.Update();
    disconnectAndSettle(l, 200);
    Usage start = measureUsage();

    double t0 = thcNowMs();
    for (int i = 0; i < cycles; i++) {
        if (!reconnect(l))
            return fail("the port stopped connecting during the cycles");
        plugin.Update(); // the configuration and a frame: a real connection
        disconnectAndSettle(l, 0);
    }
    double cyclesS = (thcNowMs() - t0) / 1000.0;
    Usage afterCycles = measureUsage();

    UpdateRun run = {};
    if (!runUpdateLoop(plugin, l, updates, hangups, &run))
        return 1;
    disconnectAndSettle(l, 200);
    Usage end = measureUsage();

    printf("soak_cycles=%d\nsoak_cycles_s=%.1f\nsoak_updates=%zu\nsoak_updates_s=%.1f\n", cycles,
           cyclesS, run.calls, run.seconds);
    printf("soak_hangups=%d\nsoak_lines=%d\nsoak_failed_connects=%d\n", run.hangups, run.lines,
           l.failedConnects);
    printf("soak_hold_median_ms=%.3f\nsoak_hold_p99_ms=%.3f\nsoak_hold_worst_ms=%.3f\n", run.median,
           run.p99, run.worst);
    printf("soak_hold_worst_at_s=%.1f\nsoak_hangup_hold_worst_ms=%.3f\n",
           run.slowest.empty() ? 0.0 : run.slowest.front().startS, run.hangupWorst);
    for (size_t i = 0; i < run.slowest.size(); i++)
        printParts(static_cast<int>(i) + 1, run.slowest[i]);
    printUsage("start", start);
    printUsage("cycles", afterCycles);
    printUsage("end", end);
    fflush(stdout);
    closeSession(&host);

    int status = verdict(start, end, run.worst);
    printf("soak_result=%s\n", status ? "FAIL" : "ok");
    return status;
}
