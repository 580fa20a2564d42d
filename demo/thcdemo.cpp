// thcdemo: plays the CNC host's part for THCPlugin.dll on a machine without
// the host. Loads the plug-in, hands it the saved user DROs and LEDs of a
// machine profile, adds its menu entry, opens its link window, connects it to
// a COM port as the operator would and calls Update at 10 Hz, printing user
// DRO 1000 (the arc voltage) once a second.
#include "operator.h"
#include "interface_map.h"
#include "say.h"
#include "testhost.h"
#include "user_memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The Update period; runHost keeps a 100 ms schedule, which gives the 10 Hz the usage text
// promises.
static const int updatePeriodMs = 100;
static const int menuFirstId = 1500; // what this host hands out from GetMenuRange

// One line per call, flushed: the caller reads it through a pipe or a file.
static int fail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints "error: " and the formatted text on stdout and returns 1, so a caller can write return
// fail(...) and end with status 1.
static int fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("error: ", stdout);
    vprintf(fmt, ap);
    va_end(ap);
    putchar('\n');
    fflush(stdout);
    return 1;
}

struct Args {
    const char *plugin = nullptr;
    const char *profile = nullptr;
    const char *port = nullptr;
    int seconds = 10;
    bool untilVoltage = false;
};

static const char usage[] =
    "usage: thcdemo --plugin DLL --profile PROFILE.xml --port COMn [--seconds N]\n"
    "               [--until-voltage]\n"
    "Loads DLL as the CNC host would, with the saved user DROs and LEDs of\n"
    "PROFILE.xml, connects its link window to COMn and calls Update at 10 Hz\n"
    "for N seconds (default 10, 1 to 3600), printing user DRO 1000 each second.\n"
    "With --until-voltage it stops after the first second that ends with a\n"
    "voltage in DRO 1000, or after N seconds at most.\n";

// Walks argv once; every option but --until-voltage takes the next argument as its value, so an
// option given twice keeps its last value.
static bool parseArgs(int argc, char **argv, Args *a, std::string *error)
{
    for (int i = 1; i < argc; ++i) {
        const char *opt = argv[i];
        if (!strcmp(opt, "--until-voltage")) {
            a->untilVoltage = true;
            continue;
        }
        // An option in the last place fails here before its name is checked, so "--bogus" alone
        // reports a missing value, not an unknown option.
        if (i + 1 >= argc) {
            *error = std::string(opt) + " needs a value";
            return false;
        }
        const char *val = argv[++i];
        if (!strcmp(opt, "--plugin"))
            a->plugin = val;
        else if (!strcmp(opt, "--profile"))
            a->profile = val;
        else if (!strcmp(opt, "--port"))
            a->port = val;
        else if (!strcmp(opt, "--seconds")) {
            char *end = nullptr;
            long n = strtol(val, &end, 10);
            // *end rejects trailing text ("5s"), end == val rejects an empty value, and the range
            // keeps the int cast below exact.
            if (*end || end == val || n < 1 || n > 3600) {
                *error = std::string("--seconds wants a whole number from 1 to 3600, not \"") +
                         val + "\"";
                return false;
            }
            a->seconds = static_cast<int>(n);
        } else {
            *error = std::string("unknown option ") + opt;
            return false;
        }
    }
    if (!a->plugin || !a->profile || !a->port) {
        *error = "--plugin, --profile and --port are required";
        return false;
    }
    return true;
}

// Reads the whole file in 64 KiB pieces; false when it cannot be opened or a read fails, and then
// *text may hold part of the file.
static bool readFile(const char *path, std::string *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    text->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text->append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The host names the profile after its file: C:\Mach3\Plasma.xml is "Plasma".
static std::string profileName(const char *path)
{
    std::string name = path;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // The extension is cut only after the folder part is gone, so dots in folder names do not
    // count; dot > 0 keeps ".xml" whole, and "a.b.xml" gives "a.b".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

// Where the plug-in's settings land: it names its INI file after the profile,
// and the Windows profile functions put a bare file name into the Windows
// folder.
static std::string iniFileOf(const std::string &profile)
{
    std::string file = profile + ".ini";
    if (file.find_first_of("\\/") != std::string::npos)
        return file;
    char dir[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(dir, sizeof dir);
    // GetWindowsDirectoryA returns 0 on failure and the needed size when MAX_PATH is too small;
    // either way the bare file name is returned.
    return n > 0 && n < sizeof dir ? std::string(dir) + "\\" + file : file;
}

// Loads the profile's user DRO and LED memory into the host's tables.
static bool loadUserMemory(const char *path, std::string *error)
{
    std::string xml;
    if (!readFile(path, &xml)) {
        *error = std::string("cannot read the profile ") + path;
        return false;
    }
    UserMemory mem;
    readUserMemory(xml, &mem);
    for (const std::string &p : mem.problems)
        say("warning: %s: %s (skipped)", path, p.c_str());
    // A profile with no entry at all is refused, while one with some bad entries goes on with the
    // good ones after the warnings above.
    if (mem.dros.empty() && mem.leds.empty()) {
        *error = std::string("no saved user DROs or LEDs (OEMDROn, OEMLEDn) in ") + path;
        return false;
    }
    for (const UserDro &d : mem.dros)
        thcHostSetDro(d.number, d.value);
    for (const UserLed &l : mem.leds)
        thcHostSetLed(l.number, l.value);
    // Lists each host number the interface map reads from a DRO, with the value now in the host's
    // table, as in "1001 500, 1006 2.5"; every item but the first gets a separator in front.
    std::string read;
    for (size_t i = 0; i < settingCount; ++i) {
        if (settingRows[i].source != fromDro)
            continue;
        char one[48];
        snprintf(one, sizeof one, "%s%d %g", read.empty() ? "" : ", ", settingRows[i].hostNumber,
                 thcHostDro(settingRows[i].hostNumber));
        read += one;
    }
    say("profile: %s: %d user DROs and %d user LEDs; the plug-in reads DROs %s", path,
        static_cast<int>(mem.dros.size()), static_cast<int>(mem.leds.size()), read.c_str());
    return true;
}

static std::string menuText(HMENU menu, int pos)
{
    char text[64] = "";
    GetMenuStringA(menu, pos, text, sizeof text, MF_BYPOSITION);
    return text;
}

// The id of `entry` in the main window's `popup` menu, or 0.
static int menuEntryId(HWND mainWindow, const char *popup, const char *entry)
{
    // Looks for a popup whose text equals `popup` exactly, then for `entry` inside it; menuText
    // reads at most 63 characters of each name.
    HMENU bar = GetMenu(mainWindow);
    int items = bar ? GetMenuItemCount(bar) : 0;
    for (int i = 0; i < items; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (!sub || menuText(bar, i) != popup)
            continue;
        for (int j = 0; j < GetMenuItemCount(sub); ++j)
            if (menuText(sub, j) == entry)
                return static_cast<int>(GetMenuItemID(sub, j));
    }
    return 0;
}

// The host's periodic work for `ms` milliseconds: Update every 100 ms, the
// thread's messages (the link window and its timer) in between.
static void runHost(const ThcPlugin &plugin, int ms, DWORD *nextUpdate)
{
    // Times are compared as signed differences of DWORD tick counts, so the loop keeps working
    // when GetTickCount wraps around.
    DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    for (;;) {
        DWORD now = GetTickCount();
        if (static_cast<int>(now - end) >= 0)
            return;
        // *nextUpdate belongs to the caller and carries over between calls, so Update keeps one
        // 100 ms schedule across all the runHost calls of a run.
        if (static_cast<int>(now - *nextUpdate) >= 0) {
            plugin.Update();
            *nextUpdate += updatePeriodMs;
            // When Update returns more than a period past the new time, say 250 ms after it was
            // due, the time is set to now: one Update follows at once and the schedule goes on
            // from there, instead of running both missed ones back to back.
            if (static_cast<int>(GetTickCount() - *nextUpdate) > updatePeriodMs)
                *nextUpdate = GetTickCount(); // fell behind: no burst of Updates
        }
        // Pumps messages until the next Update or the end, whichever comes first, never with a
        // negative wait: with 40 ms to the next Update and 25 ms left it waits 25.
        int wait = static_cast<int>(*nextUpdate - GetTickCount());
        int left = static_cast<int>(end - GetTickCount());
        thcPumpMessages(wait < left ? (wait > 0 ? wait : 0) : (left > 0 ? left : 0));
    }
}

static int runDemo(const Args &a)
{
    std::string error;
    // The host is reset and the profile's user memory loaded before the plug-in is loaded, so
    // anything the plug-in reads afterwards finds the profile's DROs and LEDs.
    thcHostReset();
    thcHostSetMenuRange(menuFirstId);
    if (!loadUserMemory(a.profile, &error))
        return fail("%s", error.c_str());

    ThcPlugin plugin;
    if (!thcLoadPlugin(a.plugin, &plugin, &error))
        return fail("%s", error.c_str());
    thcHandCallbacks(plugin);
    plugin.InitControl();
    std::string name = profileName(a.profile);
    const char *pluginName = plugin.SetProName(name.c_str());
    say("plugin: %s loaded; SetProName(\"%s\") returned \"%s\"", a.plugin, name.c_str(),
        pluginName ? pluginName : "(null)");

    // The main window has to exist before PostInitControl, since menuEntryId then looks for the
    // plug-in's entry in this window's menu bar.
    HWND mainWindow = thcCreateMach3Window();
    if (!mainWindow) {
        thcUnloadPlugin(&plugin);
        return fail("cannot create the host's main window (is there an X display?)");
    }
    plugin.PostInitControl();
    int entry = menuEntryId(mainWindow, "PlugIn Control", "THC Doranix V5");
    int status = 0;
    DWORD nextUpdate = GetTickCount();
    if (!entry) {
        status = fail("PostInitControl added no \"THC Doranix V5\" entry to \"PlugIn Control\"");
    } else {
        say("menu: \"PlugIn Control\" > \"THC Doranix V5\" (id %d); picked: Notify(%d)", entry,
            entry);
        // Notify with the entry's id stands for the operator picking the menu entry; 300 ms of
        // host work give the link window time to be created before findLinkWindow looks for it.
        plugin.Notify(entry);
        runHost(plugin, 300, &nextUpdate);
        HWND link = findLinkWindow();
        if (!link) {
            status = fail("Notify(%d) opened no link window", entry);
        } else {
            std::string ports = listedPorts(link);
            say("window: link window open, ports listed: %s",
                ports.empty() ? "none" : ports.c_str());
            if (!choosePort(link, a.port, &error)) {
                status = fail("%s", error.c_str());
            } else {
                pressConnect(link);
                // 100 ms of host work let the window handle the click before its status line is
                // read.
                runHost(plugin, 100, &nextUpdate);
                std::string text = linkStatus(link);
                // Only a status starting with "OK - " counts as connected; anything else fails
                // with that text quoted.
                if (text.compare(0, 5, "OK - ") != 0) {
                    status = fail("\"Conectar\" on %s: the link window says \"%s\"", a.port,
                                  text.c_str());
                } else {
                    say("connected: %s chosen, \"Conectar\" pressed; the window says \"%s\"",
                        a.port, text.c_str());
                    // Each round is one second of host work, about ten Updates; with
                    // --until-voltage the loop ends after the first printed line whose DRO 1000 is
                    // above zero.
                    for (int t = 1; t <= a.seconds; ++t) {
                        runHost(plugin, 1000, &nextUpdate);
                        say("t=%d dro%d=%.1f status=\"%s\"", t, droArcVoltage,
                            thcHostDro(droArcVoltage), linkStatus(link).c_str());
                        thcHostClearLog(); // the log is for tests; keep it from growing
                        if (a.untilVoltage && thcHostDro(droArcVoltage) > 0)
                            break;
                    }
                }
            }
        }
    }

    // Every path that got the main window, failures included, ends here: StopPlug, then the main
    // window is destroyed and the plug-in unloaded.
    plugin.StopPlug();
    std::string ini = iniFileOf(name);
    // The INI file is looked for only after StopPlug, so a file written during StopPlug is found.
    if (GetFileAttributesA(ini.c_str()) == INVALID_FILE_ATTRIBUTES)
        say("stopped: StopPlug called: port closed, window destroyed; no settings file %s",
            ini.c_str());
    else
        say("stopped: StopPlug called: port closed, window destroyed, settings saved to %s",
            ini.c_str());
    thcDestroyMach3Window(mainWindow);
    thcUnloadPlugin(&plugin);
    return status;
}

int main(int argc, char **argv)
{
    Args a;
    std::string error;
    // Help works only as the sole argument and exits 0; parse errors print the reason and the
    // usage on stderr and exit 2, and failures inside runDemo exit 1 through fail.
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    if (!parseArgs(argc, argv, &a, &error)) {
        fprintf(stderr, "thcdemo: %s\n%s", error.c_str(), usage);
        return 2;
    }
    return runDemo(a);
}
