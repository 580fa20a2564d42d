// thc_bench: measures the plug-in as its host sees it, under Wine, against
// thcsim on a COM port (bench/run.sh starts both and prints the table).
//
//   thc_bench run DLL COMn SECONDS [silent]
//                                     Update at 10 Hz for SECONDS; thcsim must
//                                     run with --stamp, so DRO 1000 holds the
//                                     send time of the line it came from
//                                     ("silent": thcsim sends nothing)
//   thc_bench soak DLL COMn CYCLES UPDATES HANGUPS
//                                     connect/disconnect CYCLES times from the
//                                     window, then Update until UPDATES calls
//                                     and HANGUPS device hang-ups (the driver
//                                     restarts thcsim after each); checks that
//                                     handles and heap end where they started
//   thc_bench enum RUNS               time enumPorts over all 256 names
//
// Prints "key=value" result lines for the driver script; exit status 1 with
// a message on stderr when something cannot be set up.
#define PSAPI_VERSION 2 // GetProcessMemoryInfo from kernel32, no psapi.dll
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io_timing.h"
#include "link_window.h"
#include "serial.h"
#include "testhost.h"

// serial.cpp resets the protocol's flag on every open; enumPorts needs
// nothing else of the protocol.
int cfgSent = 0;

namespace {

const double updatePeriodMs = 100.0;  // the host's usual 10 Hz
const double stampModuloMs = 10000.0; // thcsim --stamp: wall-clock ms mod 10000

// Wall-clock ms modulo the stamp's range: the same clock thcsim reads on
// the Linux side, since Wine serves it from the host's real-time clock.
double wallMsMod()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return std::fmod(static_cast<double>(t.QuadPart / 10) / 1000.0, stampModuloMs);
}

double ageOf(double stamp)
{
    double age = std::fmod(wallMsMod() - stamp + stampModuloMs, stampModuloMs);
    // Rounding of the 0.1 ms stamp can put a fresh value a hair in the future.
    return age > stampModuloMs - 1.0 ? 0.0 : age;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Dispatches messages (the link window's timer among them) until `until`.
void pumpUntil(double until)
{
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        double left = until - thcNowMs();
        if (left <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(left)),
                                  QS_ALLINPUT);
    }
}

int fail(const char *what)
{
    fprintf(stderr, "thc_bench: %s\n", what);
    return 1;
}

int countSetDro()
{
    int n = 0;
    for (const ThcHostCall &c : thcHostLog())
        if (c.kind == ThcHostCall::SetDRO && c.number == 1000)
            n++;
    thcHostClearLog();
    return n;
}

// The bench host as the CNC program sets it up: plug-in loaded, the THC page's
// values in the DROs and LEDs, profile named, menu entry, link window open.
// Returns the link window, or null.
HWND setUpHost(const char *dll, ThcPlugin *plugin, HWND *mach3, char *ini, size_t iniSize,
               double *windowMs)
{
    std::string err;
    if (!thcLoadPlugin(dll, plugin, &err)) {
        fprintf(stderr, "thc_bench: %s\n", err.c_str());
        return nullptr;
    }
    *mach3 = thcCreateMach3Window();
    thcHostReset();
    thcHostSetMenuRange(200);
    // The THC page's usual values; the frame they give does not matter here.
    const struct {
        int dro;
        double v;
    } dros[] = {{1006, 140}, {1001, 0.5}, {1002, 7}, {1003, 90}, {1004, 70}, {1007, 10}};
    for (const auto &d : dros)
        thcHostSetDro(d.dro, d.v);
    for (int led : {1000, 1001, 1002, 1003, 1005})
        thcHostSetLed(led, 1);
    thcHandCallbacks(*plugin);
    plugin->InitControl();
    GetTempPathA(static_cast<DWORD>(iniSize), ini);
    strncat(ini, "thc_bench.xml", iniSize - strlen(ini) - 1);
    plugin->SetProName(ini);
    plugin->PostInitControl();

    // Open the link window as the operator does; its creation lists the ports.
    double t0 = thcNowMs();
    plugin->Notify(200);
    *windowMs = thcNowMs() - t0;
    return findLinkWindow();
}

void tearDownHost(ThcPlugin *plugin, HWND mach3, const char *ini)
{
    plugin->StopPlug();
    DeleteFileA((std::string(ini, strlen(ini) - 4) + ".ini").c_str());
    thcDestroyMach3Window(mach3);
    thcUnloadPlugin(plugin);
}

// Chooses the port and presses Conectar; true when the status reads "OK - port".
bool connectFromWindow(HWND link, const char *port)
{
    if (SendMessageA(linkControl(link, ctlPortList), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(port)) == CB_ERR)
        return false;
    SendMessageA(linkControl(link, ctlConnect), BM_CLICK, 0, 0);
    return windowTextOf(linkControl(link, ctlStatus)) == std::string("OK - ") + port;
}

int runUpdates(const char *dll, const char *port, double seconds, bool silent)
{
    ThcPlugin plugin;
    HWND mach3 = nullptr;
    char ini[MAX_PATH];
    double windowMs = 0;
    HWND link = setUpHost(dll, &plugin, &mach3, ini, sizeof ini, &windowMs);
    if (!linkControl(link, ctlStatus))
        return fail("the link window or its controls did not appear");
    if (!connectFromWindow(link, port))
        return fail("the port did not connect from the link window (is thcsim running on it?)");

    // Until the first voltage arrives: configuration sent, queue drained.
    double start = thcNowMs();
    double deadline = start + 5000;
    while (!silent && thcHostDro(1000) == 0.0) {
        if (thcNowMs() > deadline)
            return fail("no voltage reached DRO 1000 within 5 s of connecting");
        plugin.Update();
        pumpUntil(thcNowMs() + updatePeriodMs);
    }
    countSetDro();

    std::vector<double> hold, age;
    int lines = 0;
    int updates = static_cast<int>(seconds * 1000.0 / updatePeriodMs);
    double next = thcNowMs();
    for (int i = 0; i < updates; i++) {
        pumpUntil(next);
        next += updatePeriodMs;
        double a = thcNowMs();
        plugin.Update();
        hold.push_back(thcNowMs() - a);
        age.push_back(ageOf(thcHostDro(1000)));
        lines += countSetDro();
    }
    double finalAge = age.empty() ? 0.0 : age.back();

    printf("window_ms=%.2f\n", windowMs);
    printf("updates=%d\nlines=%d\n", updates, lines);
    printf("hold_median_ms=%.3f\nhold_p99_ms=%.3f\nhold_worst_ms=%.3f\n", percentile(hold, 0.5),
           percentile(hold, 0.99), percentile(hold, 1.0));
    printf("age_final_ms=%.1f\nage_median_ms=%.1f\nage_worst_ms=%.1f\n", finalAge,
           percentile(age, 0.5), percentile(age, 1.0));
    fflush(stdout);

    tearDownHost(&plugin, mach3, ini);
    return 0;
}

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
struct ThreadClock {
    double waitMs;
};

HANDLE openThreadClock()
{
    return CreateFileA("Z:\\proc\\thread-self\\schedstat", GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool readThreadClock(HANDLE file, ThreadClock *clock)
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
    clock->waitMs = static_cast<double>(wait) / 1e6;
    return true;
}

UpdateParts partsOf(double start, double end, bool firstAfterConnect, const IoTimes &io,
                    bool clocked, const ThreadClock &before, const ThreadClock &after)
{
    UpdateParts p = {};
    p.hold = end - start;
    p.io = io;
    p.firstAfterConnect = firstAfterConnect;
    p.cpuWait = clocked ? after.waitMs - before.waitMs : -1;
    const std::vector<ThcHostCall> &log = thcHostLog();
    if (log.empty())
        return p; // not connected: nothing was done
    double firstAsk = log.front().ms, lastAsk = firstAsk;
    for (const ThcHostCall &c : log) {
        if (c.kind == ThcHostCall::GetDRO || c.kind == ThcHostCall::GetLED)
            lastAsk = c.ms;
        if (c.kind == ThcHostCall::SetDRO && c.number == 1000)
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

int runSoak(const char *dll, const char *port, int cycles, int updates, int hangups)
{
    ThcPlugin plugin;
    HWND mach3 = nullptr;
    char ini[MAX_PATH];
    double windowMs = 0;
    HWND link = setUpHost(dll, &plugin, &mach3, ini, sizeof ini, &windowMs);
    if (!linkControl(link, ctlStatus))
        return fail("the link window or its controls did not appear");
    HWND disconnect = linkControl(link, ctlDisconnect);
    if (!timeSerialCalls(plugin.module))
        return fail("cannot time the plug-in's serial calls (imports not found)");

    // Connects, waiting for the device while it is away (after a hang-up).
    auto reconnect = [&](int *attempts) {
        double deadline = thcNowMs() + 30000;
        while (!connectFromWindow(link, port)) {
            ++*attempts;
            if (thcNowMs() > deadline) {
                fprintf(stderr, "thc_bench: for 30 s the status line said \"%s\"\n",
                        windowTextOf(linkControl(link, ctlStatus)).c_str());
                return false;
            }
            pumpUntil(thcNowMs() + 20);
        }
        return true;
    };
    // One warm-up cycle, so that first-use allocations of Wine and the
    // runtime count in the starting figures, not as growth.
    int failedConnects = 0;
    if (!reconnect(&failedConnects))
        return fail("the port did not connect (is thcsim running on it?)");
    for (int i = 0; i < 50; i++)
        plugin.Update();
    SendMessageA(disconnect, BM_CLICK, 0, 0);
    pumpUntil(thcNowMs() + 200);
    thcHostClearLog();
    Usage start = measureUsage();

    double t0 = thcNowMs();
    for (int i = 0; i < cycles; i++) {
        if (!reconnect(&failedConnects))
            return fail("the port stopped connecting during the cycles");
        plugin.Update(); // the configuration and a frame: a real connection
        SendMessageA(disconnect, BM_CLICK, 0, 0);
        pumpUntil(thcNowMs());
        thcHostClearLog();
    }
    double cyclesS = (thcNowMs() - t0) / 1000.0;
    Usage afterCycles = measureUsage();

    // Updates every few milliseconds (20 times the host's rate, so that
    // 100 000 of them take minutes, not hours) against a device at line
    // speed; at every millisecond the frames alone outrun what thcsim reads
    // while it is descheduled, and writes then wait their time-out. A
    // dropped link (the device hung up) shows in the status line at the next
    // tick, and is connected again once the device is back.
    std::vector<double> hold; // freed before the end is measured
    // The Update that meets a hang-up is the last one that asked the host for
    // its values before one that did not (the link was closed by then).
    double hangupWorst = 0;
    std::vector<UpdateParts> slowest; // the five longest, longest first
    HANDLE threadClock = openThreadClock();
    bool wasUp = false, fresh = true;
    int seen = 0, lines = 0;
    t0 = thcNowMs();
    if (!reconnect(&failedConnects))
        return fail("the port did not connect for the Updates");
    while (static_cast<int>(hold.size()) < updates || seen < hangups) {
        ThreadClock before = {}, after = {};
        bool clocked = readThreadClock(threadClock, &before);
        takeIoTimes();
        double a = thcNowMs();
        plugin.Update();
        double b = thcNowMs(), h = b - a;
        IoTimes io = takeIoTimes();
        clocked = clocked && readThreadClock(threadClock, &after);
        bool up = !thcHostLog().empty();
        if (wasUp && !up)
            hangupWorst = std::max(hangupWorst, hold.back());
        if (slowest.size() < 5 || h > slowest.back().hold) {
            UpdateParts p = partsOf(a, b, fresh, io, clocked, before, after);
            p.startS = (a - t0) / 1000.0;
            auto at = std::find_if(slowest.begin(), slowest.end(),
                                   [h](const UpdateParts &q) { return h > q.hold; });
            slowest.insert(at, p);
            if (slowest.size() > 5)
                slowest.pop_back();
        }
        fresh = false;
        hold.push_back(h);
        wasUp = up;
        lines += countSetDro();
        pumpUntil(thcNowMs() + soakGapMs);
        if (windowTextOf(linkControl(link, ctlStatus)) == textDisconnected) {
            ++seen;
            if (!reconnect(&failedConnects))
                return fail("the device did not come back after a hang-up");
            fresh = true;
        }
        if (thcNowMs() - t0 > 3600e3)
            return fail("the soak ran over an hour");
    }
    double updatesS = (thcNowMs() - t0) / 1000.0;
    if (threadClock != INVALID_HANDLE_VALUE)
        CloseHandle(threadClock);
    SendMessageA(disconnect, BM_CLICK, 0, 0);
    pumpUntil(thcNowMs() + 200);
    thcHostClearLog();
    size_t calls = hold.size();
    double median = percentile(hold, 0.5), p99 = percentile(hold, 0.99),
           worst = percentile(hold, 1.0);
    std::vector<double>().swap(hold);
    Usage end = measureUsage();

    printf("soak_cycles=%d\nsoak_cycles_s=%.1f\nsoak_updates=%zu\nsoak_updates_s=%.1f\n", cycles,
           cyclesS, calls, updatesS);
    printf("soak_hangups=%d\nsoak_lines=%d\nsoak_failed_connects=%d\n", seen, lines,
           failedConnects);
    printf("soak_hold_median_ms=%.3f\nsoak_hold_p99_ms=%.3f\nsoak_hold_worst_ms=%.3f\n", median,
           p99, worst);
    printf("soak_hold_worst_at_s=%.1f\nsoak_hangup_hold_worst_ms=%.3f\n",
           slowest.empty() ? 0.0 : slowest.front().startS, hangupWorst);
    for (size_t i = 0; i < slowest.size(); i++)
        printParts(static_cast<int>(i) + 1, slowest[i]);
    printUsage("start", start);
    printUsage("cycles", afterCycles);
    printUsage("end", end);
    fflush(stdout);
    tearDownHost(&plugin, mach3, ini);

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
    printf("soak_result=%s\n", status ? "FAIL" : "ok");
    return status;
}

int runEnum(int runs)
{
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 200,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!combo)
        return fail("cannot create a combo box");
    std::vector<double> ms;
    for (int i = 0; i < runs; i++) {
        double a = thcNowMs();
        enumPorts(combo);
        ms.push_back(thcNowMs() - a);
    }
    std::string listed;
    int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; i++) {
        char name[32];
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof name)) {
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            listed += (listed.empty() ? "" : " ") + std::string(name);
        }
    }
    printf("enum_runs=%d\nenum_median_ms=%.2f\nenum_worst_ms=%.2f\nenum_ports=%s\n", runs,
           percentile(ms, 0.5), percentile(ms, 1.0), listed.c_str());
    DestroyWindow(combo);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 5 || (argc == 6 && strcmp(argv[5], "silent") == 0)) &&
        strcmp(argv[1], "run") == 0) {
        double seconds = atof(argv[4]);
        if (seconds <= 0 || seconds > 3600)
            return fail("SECONDS must be between 0 and 3600");
        return runUpdates(argv[2], argv[3], seconds, argc == 6);
    }
    if (argc == 7 && strcmp(argv[1], "soak") == 0) {
        int cycles = atoi(argv[4]), updates = atoi(argv[5]), hangups = atoi(argv[6]);
        if (cycles < 0 || cycles > 100000 || updates < 1 || updates > 10000000 || hangups < 0 ||
            hangups > 1000)
            return fail("CYCLES 0..100000, UPDATES 1..10000000, HANGUPS 0..1000");
        return runSoak(argv[2], argv[3], cycles, updates, hangups);
    }
    if (argc == 3 && strcmp(argv[1], "enum") == 0) {
        int runs = atoi(argv[2]);
        if (runs < 1 || runs > 1000)
            return fail("RUNS must be between 1 and 1000");
        return runEnum(runs);
    }
    fprintf(stderr, "usage: thc_bench run DLL COMn SECONDS [silent] | thc_bench soak DLL COMn "
                    "CYCLES UPDATES HANGUPS |"
                    " thc_bench enum RUNS\n");
    return 2;
}
