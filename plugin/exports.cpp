// The plug-in's entry points as the host calls them, the DLL entry and the
// "PlugIn Control" menu entry. Names and calling convention are the host's.
#include "arc_log.h"
#include "bounds.h"
#include "host.h"
#include "link_care.h"
#include "protocol.h"
#include "serial.h"
#include "settings.h"
#include "window.h"
#include "window_controls.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

// What the host handed over; changed only by the entry points below.
static HostLink host = {};

// Lets go of the profile name; the callbacks and the menu id stay, since the
// host hands them over only once.
static void releaseProfileName()
{
    free(host.ProfileName);
    host.ProfileName = nullptr;
}

static const char pluginName[] = "THC-Doranix-V5.0.0.0";

static char *copyText(const char *text)
{
    size_t len = strlen(text);
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy)
        memcpy(copy, text, len + 1);
    return copy;
}

// Appends our entry to the host's "PlugIn Control" menu, when there is one.
static void addMenuEntry()
{
    HWND mainWindow = FindWindowA(nullptr, "Mach3");
    HMENU bar = mainWindow ? GetMenu(mainWindow) : nullptr;
    if (!bar)
        return;
    int count = GetMenuItemCount(bar);
    for (int pos = 0; pos < count; ++pos) {
        char text[menuTextSize] = {};
        MENUITEMINFOA info;
        memset(&info, 0, sizeof info);
        info.cbSize = sizeof info; // 48 in the 32-bit build, larger in the 64-bit one
        info.fMask = MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(bar, static_cast<UINT>(pos), TRUE, &info))
            continue;
        if (strcmp(text, hostPluginMenu) != 0 || !info.hSubMenu)
            continue;
        InsertMenuA(info.hSubMenu, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING,
                    static_cast<UINT_PTR>(static_cast<unsigned>(host.menuStart)), linkMenuEntry);
        return;
    }
}

// The plug-in's end: link, window and profile name let go. A stop saves the
// settings first. On unload nothing may keep pointing into this module's
// code: the window is left to the default procedure, and the class, which
// lives on in the host's instance, goes too, or a later load would find it
// with a stale window procedure.
static void shutdownPlugin(bool unloading)
{
    if (!unloading) {
        saveSettings();
        saveLinkCareSettings();
    }
    linkCareStop(unloading);
    serialClose();
    closeArcLog(serialFacts());
    closeLinkWindow(unloading);
    if (unloading)
        UnregisterClassA(linkWindowClass, GetModuleHandleA(nullptr));
    releaseProfileName();
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        // No per-thread work: spare the loader the thread notifications.
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        shutdownPlugin(true); // unloaded while the host goes on
    }
    return TRUE;
}

void __cdecl SetDoButton(DoButtonFn f) { host.DoButton = f; }
void __cdecl SetGetMenuRange(GetMenuRangeFn f) { host.GetMenuRange = f; }
void __cdecl SetGetDRO(GetDROFn f) { host.GetDRO = f; }
void __cdecl SetSetDRO(SetDROFn f) { host.SetDRO = f; }
void __cdecl SetGetLED(GetLEDFn f) { host.GetLED = f; }
void __cdecl SetSetLED(SetLEDFn f) { host.SetLED = f; }
void __cdecl SetCode(CodeFn f) { host.Code = f; }

// Whatever the host passes is ignored; with the C convention it also cleans up.
int __cdecl InitControl() { return 1; }

const char *__cdecl SetProName(const char *name)
{
    releaseProfileName();
    host.ProfileName = name ? copyText(name) : nullptr;
    loadSettings(host.ProfileName);
    loadLinkCareSettings();
    loadArcLogSetting(serialFacts());
    return pluginName;
}

void __cdecl PostInitControl()
{
    linkCareHostStarted();
    if (host.menuStart == 0 && host.GetMenuRange)
        host.menuStart = host.GetMenuRange(1);
    if (host.menuStart == 0)
        return;
    addMenuEntry();
}

void __cdecl Config() { showWindow(host); }

void __cdecl Notify(int id)
{
    if (id == host.menuStart)
        showWindow(host);
}

void __cdecl Update() { exchangeWithThc(host); }

void __cdecl StopPlug() { shutdownPlugin(false); }

void __cdecl JogOn(short, short, double) {}
void __cdecl JogOff(short) {}
void __cdecl Purge(short) {}
void __cdecl Home(short) {}
void __cdecl DoDwell(double) {}
void __cdecl Probe() {}
void __cdecl Reset() {}

} // extern "C"
