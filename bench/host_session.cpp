/*
 * Sets up and tears down the benchmark's session with the plug-in, and holds the helpers its modes
 * share. openSession loads the DLL, hands it the host callbacks, writes a fresh settings file in
 * the temp folder, then calls Notify(200), the first id of the host's menu range, to open the link
 * window. closeSession stops the plug-in, deletes that file and unloads it. connectFromWindow
 * drives the window's port list and connect button, and pumpUntil keeps the window's timers
 * running between Updates.
 */
#include "host_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "arc_log_format.h"
#include "bounds.h"
#include "ini_path.h"
#include "link_window.h"
#include "interface_map.h"

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    // Nearest rank, rounded: with 5 values, p=0.5 gives 0.5*4+0.5=2.5, so index 2, the middle one;
    // p=0.99 gives 4.46, so index 4, the largest. The vector is taken by value, so sorting leaves
    // the caller's order alone.
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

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
        // Wakes on any new message or when the time left runs out; the wait is rounded up so it
        // does not end just short of `until` and spin once more.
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
        if (c.kind == ThcHostCall::SetDRO && c.number == droArcVoltage)
            n++;
    // Emptying the log makes each call count only the calls since the previous one.
    thcHostClearLog();
    return n;
}

// The plug-in's settings file for the session's profile name, as the
// plug-in derives it.
static std::string settingsFileOf(const HostSession *s)
{
    char path[iniPathSize];
    deriveIniPath(s->ini, path, sizeof path);
    return path;
}

bool openSession(const char *dll, HostSession *s, const char *arcLog, bool autoConnect)
{
    *s = HostSession();
    std::string err;
    if (!thcLoadPlugin(dll, &s->plugin, &err)) {
        fprintf(stderr, "thc_bench: %s\n", err.c_str());
        return false;
    }
    s->mach3 = thcCreateMach3Window();
    thcHostReset();
    thcHostSetMenuRange(200);
    // The THC page's usual values; the frame they give does not matter here.
    thcHostShowSettings(defaultSettings());
    thcHandCallbacks(s->plugin);
    s->plugin.InitControl();
    GetTempPathA(sizeof s->ini, s->ini);
    strncat(s->ini, "thc_bench.xml", sizeof s->ini - strlen(s->ini) - 1);
    std::string iniFile = settingsFileOf(s);
    // Removes any file from an earlier run so no old value carries over; the keys are written
    // before SetProName hands the profile name over.
    DeleteFileA(iniFile.c_str());
    if (arcLog)
        WritePrivateProfileStringA("THC-Config", arcLogKey, arcLog, iniFile.c_str());
    if (autoConnect)
        WritePrivateProfileStringA("THC-Config", "AutoConectar", "1", iniFile.c_str());
    s->plugin.SetProName(s->ini);
    s->plugin.PostInitControl();

    // Open the link window as the operator does; its creation lists the ports.
    double t0 = thcNowMs();
    s->plugin.Notify(200);
    s->windowMs = thcNowMs() - t0;
    s->window = findLinkWindow();
    if (!linkControl(s->window, ctlStatus))
        return fail("the link window or its controls did not appear") == 0;
    return true;
}

void closeSession(HostSession *s)
{
    s->plugin.StopPlug();
    DeleteFileA(settingsFileOf(s).c_str());
    thcDestroyMach3Window(s->mach3);
    thcUnloadPlugin(&s->plugin);
}

bool connectFromWindow(HWND link, const char *port)
{
    if (SendMessageA(linkControl(link, ctlPortList), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(port)) == CB_ERR)
        return false;
    SendMessageA(linkControl(link, ctlConnect), BM_CLICK, 0, 0);
    // The status must read exactly "OK - " and the port, e.g. "OK - COM5".
    return windowTextOf(linkControl(link, ctlStatus)) == std::string("OK - ") + port;
}
