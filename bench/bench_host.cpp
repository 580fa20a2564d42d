// thc_bench: measures the plug-in as its host sees it, under Wine, against
// thcsim on a COM port (bench/run.sh starts both and prints the table).
//
//   thc_bench run DLL COMn SECONDS   Update at 10 Hz for SECONDS; thcsim must
//                                     run with --stamp, so DRO 1000 holds the
//                                     send time of the line it came from
//   thc_bench enum RUNS               time enumPorts over all 256 names
//
// Prints "key=value" result lines for the driver script; exit status 1 with
// a message on stderr when something cannot be set up.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "serial.h"
#include "testhost.h"

// serial.cpp resets the protocol's flag on every open; enumPorts needs
// nothing else of the protocol.
int cfgSent = 0;

namespace {

const double updatePeriodMs = 100.0;   // the host's usual 10 Hz
const double stampModuloMs = 10000.0;  // thcsim --stamp: wall-clock ms mod 10000

double qpcMs() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// Wall-clock ms modulo the stamp's range: the same clock thcsim reads on
// the Linux side, since Wine serves it from the host's real-time clock.
double wallMsMod() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    return std::fmod(static_cast<double>(t.QuadPart / 10) / 1000.0, stampModuloMs);
}

double ageOf(double stamp) {
    double age = std::fmod(wallMsMod() - stamp + stampModuloMs, stampModuloMs);
    // Rounding of the 0.1 ms stamp can put a fresh value a hair in the future.
    return age > stampModuloMs - 1.0 ? 0.0 : age;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Dispatches messages (the link window's timer among them) until `until`.
void pumpUntil(double until) {
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        double left = until - qpcMs();
        if (left <= 0) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(left)), QS_ALLINPUT);
    }
}

int fail(const char* what) {
    fprintf(stderr, "thc_bench: %s\n", what);
    return 1;
}

int countSetDro() {
    int n = 0;
    for (const ThcHostCall& c : thcHostLog())
        if (c.kind == ThcHostCall::SetDRO && c.number == 1000) n++;
    thcHostClearLog();
    return n;
}

int runUpdates(const char* dll, const char* port, double seconds) {
    ThcPlugin plugin;
    std::string err;
    if (!thcLoadPlugin(dll, &plugin, &err)) return fail(err.c_str());
    HWND mach3 = thcCreateMach3Window();
    thcHostReset();
    thcHostSetMenuRange(200);
    // The THC page's usual values; the frame they give does not matter here.
    const struct { int dro; double v; } dros[] = {{1006, 140}, {1001, 0.5}, {1002, 7}, {1003, 90}, {1004, 70}, {1007, 10}};
    for (const auto& d : dros) thcHostSetDro(d.dro, d.v);
    for (int led : {1000, 1001, 1002, 1003, 1005}) thcHostSetLed(led, 1);
    thcHandCallbacks(plugin);
    plugin.InitControl();
    char ini[MAX_PATH];
    GetTempPathA(sizeof ini, ini);
    strncat(ini, "thc_bench.xml", sizeof ini - strlen(ini) - 1);
    plugin.SetProName(ini);
    plugin.PostInitControl();

    // Open the link window as the operator does; its creation lists the ports.
    double t0 = qpcMs();
    plugin.Notify(200);
    double windowMs = qpcMs() - t0;
    HWND link = FindWindowA("THCPluginV5", nullptr);
    HWND combo = link ? FindWindowExA(link, nullptr, "ComboBox", nullptr) : nullptr;
    HWND connect = link ? FindWindowExA(link, nullptr, "Button", "Conectar") : nullptr;
    if (!combo || !connect) return fail("the link window or its controls did not appear");
    if (SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(port)) == CB_ERR)
        return fail("the port is not in the link window's list (is thcsim running on it?)");
    SendMessageA(connect, BM_CLICK, 0, 0);

    // Until the first voltage arrives: configuration sent, queue drained.
    double start = qpcMs();
    double deadline = start + 5000;
    while (thcHostDro(1000) == 0.0) {
        if (qpcMs() > deadline) return fail("no voltage reached DRO 1000 within 5 s of connecting");
        plugin.Update();
        pumpUntil(qpcMs() + updatePeriodMs);
    }
    countSetDro();

    std::vector<double> hold, age;
    int lines = 0;
    int updates = static_cast<int>(seconds * 1000.0 / updatePeriodMs);
    double next = qpcMs();
    for (int i = 0; i < updates; i++) {
        pumpUntil(next);
        next += updatePeriodMs;
        double a = qpcMs();
        plugin.Update();
        hold.push_back(qpcMs() - a);
        age.push_back(ageOf(thcHostDro(1000)));
        lines += countSetDro();
    }
    double finalAge = age.empty() ? 0.0 : age.back();

    printf("window_ms=%.2f\n", windowMs);
    printf("updates=%d\nlines=%d\n", updates, lines);
    printf("hold_median_ms=%.3f\nhold_p99_ms=%.3f\nhold_worst_ms=%.3f\n", percentile(hold, 0.5),
           percentile(hold, 0.99), percentile(hold, 1.0));
    printf("age_final_ms=%.1f\nage_median_ms=%.1f\nage_worst_ms=%.1f\n", finalAge, percentile(age, 0.5),
           percentile(age, 1.0));
    fflush(stdout);

    plugin.StopPlug();
    DeleteFileA((std::string(ini, strlen(ini) - 4) + ".ini").c_str());
    thcDestroyMach3Window(mach3);
    thcUnloadPlugin(&plugin);
    return 0;
}

int runEnum(int runs) {
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (!combo) return fail("cannot create a combo box");
    std::vector<double> ms;
    for (int i = 0; i < runs; i++) {
        double a = qpcMs();
        enumPorts(combo);
        ms.push_back(qpcMs() - a);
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
    printf("enum_runs=%d\nenum_median_ms=%.2f\nenum_worst_ms=%.2f\nenum_ports=%s\n", runs, percentile(ms, 0.5),
           percentile(ms, 1.0), listed.c_str());
    DestroyWindow(combo);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "run") == 0) {
        double seconds = atof(argv[4]);
        if (seconds <= 0 || seconds > 3600) return fail("SECONDS must be between 0 and 3600");
        return runUpdates(argv[2], argv[3], seconds);
    }
    if (argc == 3 && strcmp(argv[1], "enum") == 0) {
        int runs = atoi(argv[2]);
        if (runs < 1 || runs > 1000) return fail("RUNS must be between 1 and 1000");
        return runEnum(runs);
    }
    fprintf(stderr, "usage: thc_bench run DLL COMn SECONDS | thc_bench enum RUNS\n");
    return 2;
}
