// thc_bench: measures the plug-in as its host sees it, under Wine, against
// thcsim on a COM port (bench/run.sh starts both and prints the table).
//
//   thc_bench run DLL COMn SECONDS [silent] [arclog=FILE]
//                                     Update at 10 Hz for SECONDS; thcsim must
//                                     run with --stamp, so DRO 1000 holds the
//                                     send time of the line it came from
//                                     ("silent": thcsim sends nothing;
//                                     arclog: the plug-in's cut log goes to FILE)
//   thc_bench soak DLL COMn CYCLES UPDATES HANGUPS
//                                     connect/disconnect CYCLES times from the
//                                     window, then Update until UPDATES calls
//                                     and HANGUPS device hang-ups (the driver
//                                     restarts thcsim after each); checks that
//                                     handles and heap end where they started
//   thc_bench outage DLL COMn SECONDS Update at 10 Hz for SECONDS with
//                                     AutoConectar on, while bench/run.sh
//                                     removes the port and brings it back
//                                     (it starts once "ready" is printed)
//   thc_bench enum RUNS               time enumPorts over all 256 names
//   thc_bench line                    the device's line: the bytes a second
//                                     it carries, for the soak's device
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

#include "host_session.h"
#include "link_window.h"
#include "interface_map.h"
#include "line_settings.h"
#include "link_window.h"
#include "serial.h"
#include "serial_spy.h"
#include "soak.h"
#include "testhost.h"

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

int runUpdates(const char *dll, const char *port, double seconds, bool silent, const char *arcLog)
{
    HostSession host;
    if (!openSession(dll, &host, arcLog))
        return 1;
    ThcPlugin &plugin = host.plugin;
    if (!connectFromWindow(host.window, port))
        return fail("the port did not connect from the link window (is thcsim running on it?)");

    // Until the first voltage arrives: configuration sent, queue drained.
    double start = thcNowMs();
    double deadline = start + 5000;
    while (!silent && thcHostDro(droArcVoltage) == 0.0) {
        if (thcNowMs() > deadline)
            return fail("no voltage reached the arc voltage DRO within 5 s of connecting");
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
        age.push_back(ageOf(thcHostDro(droArcVoltage)));
        lines += countSetDro();
    }
    double finalAge = age.empty() ? 0.0 : age.back();

    printf("window_ms=%.2f\n", host.windowMs);
    printf("updates=%d\nlines=%d\n", updates, lines);
    printf("hold_median_ms=%.3f\nhold_p99_ms=%.3f\nhold_worst_ms=%.3f\n", percentile(hold, 0.5),
           percentile(hold, 0.99), percentile(hold, 1.0));
    printf("age_final_ms=%.1f\nage_median_ms=%.1f\nage_worst_ms=%.1f\n", finalAge,
           percentile(age, 0.5), percentile(age, 1.0));
    fflush(stdout);

    closeSession(&host);
    return 0;
}

// The parts of an outage run, as the plug-in's own link marks them.
enum RunPart { partBefore, partOutage, partAfter, partCount };
const char *const partNames[partCount] = {"before", "outage", "after"};

// The hold of every Update while the port is removed and brought back, by
// part of the run: before the drop; the outage, from the Update in which the
// plug-in closed its link up to and including the one that wrote the first
// bytes (the CFG lines) on the next; after that. The spy on its serial calls
// tells both, so the window's status, refreshed on a timer of its own, plays
// no part. The link must be back by the end.
int runOutage(const char *dll, const char *port, double seconds)
{
    HostSession host;
    if (!openSession(dll, &host, nullptr, true))
        return 1;
    if (!spyOnSerial(host.plugin.module) || !spyOnLinks(host.plugin.module))
        return fail("cannot watch the plug-in's serial calls");
    if (!connectFromWindow(host.window, port))
        return fail("the port did not connect from the link window (is thcsim running on it?)");
    printf("ready\n");
    fflush(stdout);
    std::vector<double> hold, holdIn[partCount];
    // Each Update's hold, when it came and in which part of the run, so that
    // the slowest can be told apart.
    struct Slow {
        double ms, at;
        RunPart part;
    };
    std::vector<Slow> slow;
    int updates = static_cast<int>(seconds * 1000.0 / updatePeriodMs);
    int drops = 0, reconnects = 0;
    double dropAt = -1, backAt = -1; // the first drop and return, s from the start
    RunPart now = partBefore;
    int started = spyLinksStarted(), closed = spyLinksClosed();
    double start = thcNowMs();
    double next = start;
    for (int i = 0; i < updates; i++) {
        pumpUntil(next);
        next += updatePeriodMs;
        double a = thcNowMs();
        host.plugin.Update();
        double ms = thcNowMs() - a;
        double at = (a - start) / 1000.0;
        // Counted since the last Update: a link closed between two would
        // belong to the next.
        bool dropped = spyLinksClosed() > closed, linked = spyLinksStarted() > started;
        closed = spyLinksClosed();
        started = spyLinksStarted();
        RunPart part = now;
        if (dropped) {
            part = now = partOutage;
            if (!drops++)
                dropAt = at;
        } else if (now == partOutage && linked) {
            now = partAfter; // this Update sent the CFG lines: still the outage's
            if (!reconnects++)
                backAt = at;
        }
        hold.push_back(ms);
        holdIn[part].push_back(ms);
        slow.push_back({ms, at, part});
    }
    std::sort(slow.begin(), slow.end(), [](const Slow &x, const Slow &y) { return x.ms > y.ms; });
    for (size_t i = 0; i < slow.size() && i < 5; i++)
        printf("slow_%zu=%.3f ms at %.1f s, %s\n", i + 1, slow[i].ms, slow[i].at,
               partNames[slow[i].part]);
    std::string last = windowTextOf(linkControl(host.window, ctlStatus));
    countSetDro();
    for (int i = 0; i < 20; i++) { // the device's voltage again, after the return
        host.plugin.Update();
        pumpUntil(thcNowMs() + updatePeriodMs);
    }
    printf("updates=%d\ndrops=%d\nreconnects=%d\ndrop_at_s=%.1f\nback_at_s=%.1f\n", updates, drops,
           reconnects, dropAt, backAt);
    printf("lines_after=%d\nstatus_end=%s\n", countSetDro(), last.c_str());
    printf("hold_median_ms=%.3f\nhold_worst_ms=%.3f\n", percentile(hold, 0.5),
           percentile(hold, 1.0));
    for (int p = 0; p < partCount; p++)
        printf("%s_updates=%d\n%s_median_ms=%.3f\n%s_worst_ms=%.3f\n", partNames[p],
               static_cast<int>(holdIn[p].size()), partNames[p], percentile(holdIn[p], 0.5),
               partNames[p], percentile(holdIn[p], 1.0));
    fflush(stdout);
    closeSession(&host);
    return 0;
}

int runEnum(int runs)
{
    std::vector<double> ms;
    PortList ports;
    for (int i = 0; i < runs; i++) {
        double a = thcNowMs();
        enumPorts(&ports);
        ms.push_back(thcNowMs() - a);
    }
    std::string listed;
    for (int i = 0; i < ports.count; i++)
        listed += (listed.empty() ? "" : " ") + std::string(ports.names[i]);
    printf("enum_runs=%d\nenum_median_ms=%.2f\nenum_worst_ms=%.2f\nenum_ports=%s\n", runs,
           percentile(ms, 0.5), percentile(ms, 1.0), listed.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && argc <= 7 && strcmp(argv[1], "run") == 0) {
        double seconds = atof(argv[4]);
        if (seconds <= 0 || seconds > 3600)
            return fail("SECONDS must be between 0 and 3600");
        bool silent = false;
        const char *arcLog = nullptr;
        for (int i = 5; i < argc; ++i) {
            if (strcmp(argv[i], "silent") == 0)
                silent = true;
            else if (strncmp(argv[i], "arclog=", 7) == 0 && argv[i][7])
                arcLog = argv[i] + 7;
            else
                return fail("after SECONDS: silent, arclog=FILE");
        }
        return runUpdates(argv[2], argv[3], seconds, silent, arcLog);
    }
    if (argc == 7 && strcmp(argv[1], "soak") == 0) {
        int cycles = atoi(argv[4]), updates = atoi(argv[5]), hangups = atoi(argv[6]);
        if (cycles < 0 || cycles > 100000 || updates < 1 || updates > 10000000 || hangups < 0 ||
            hangups > 1000)
            return fail("CYCLES 0..100000, UPDATES 1..10000000, HANGUPS 0..1000");
        return runSoak(argv[2], argv[3], cycles, updates, hangups);
    }
    if (argc == 5 && strcmp(argv[1], "outage") == 0) {
        double seconds = atof(argv[4]);
        if (seconds <= 0 || seconds > 3600)
            return fail("SECONDS must be between 0 and 3600");
        return runOutage(argv[2], argv[3], seconds);
    }
    if (argc == 2 && strcmp(argv[1], "line") == 0) {
        printf("line_bytes_per_s=%d\n", lineBytesPerSecond);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "enum") == 0) {
        int runs = atoi(argv[2]);
        if (runs < 1 || runs > 1000)
            return fail("RUNS must be between 1 and 1000");
        return runEnum(runs);
    }
    fprintf(
        stderr,
        "usage: thc_bench run DLL COMn SECONDS [silent] [arclog=FILE] | thc_bench soak DLL COMn "
        "CYCLES UPDATES HANGUPS | thc_bench outage DLL COMn SECONDS |"
        " thc_bench enum RUNS | thc_bench line\n");
    return 2;
}
