/*
 * Stands in for the CNC program around the plug-in: thcLoadPlugin resolves its exports into a
 * ThcPlugin, and thcHandCallbacks gives it static callbacks that read and write the DRO map, LED
 * map and menu id kept here. Each logged callback goes through logCall, which timestamps it and
 * asks the lock spy whether its thread holds a plug-in lock. Host state is global and shared by
 * all callbacks; thcHostReset empties it between tests. The window and pump functions give the
 * plug-in a "Mach3" window and dispatch its messages.
 */
#include "testhost.h"

#include "lock_spy.h"

#include <map>

// ---- loading -----------------------------------------------------------

template <typename Fn> static bool resolve(HMODULE m, const char *name, Fn *out, std::string *error)
{
    *out = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m, name)));
    // The error is cleared on entry, so only the first missing export's name is kept; later misses
    // leave it alone.
    if (!*out && error && error->empty())
        *error = std::string("export missing: ") + name;
    return *out != nullptr;
}

bool thcLoadPlugin(const char *path, ThcPlugin *p, std::string *error)
{
    *p = ThcPlugin();
    if (error)
        error->clear();
    HMODULE m = LoadLibraryA(path);
    if (!m) {
        if (error)
            *error = std::string("cannot load ") + path + " (error " +
                     std::to_string(GetLastError()) + ")";
        return false;
    }
    // `&=` rather than `&&` keeps every lookup running after a miss, but the load still fails if
    // any one is missing.
    bool ok = true;
    ok &= resolve(m, "SetDoButton", &p->SetDoButton, error);
    ok &= resolve(m, "SetGetMenuRange", &p->SetGetMenuRange, error);
    ok &= resolve(m, "SetGetDRO", &p->SetGetDRO, error);
    ok &= resolve(m, "SetSetDRO", &p->SetSetDRO, error);
    ok &= resolve(m, "SetGetLED", &p->SetGetLED, error);
    ok &= resolve(m, "SetSetLED", &p->SetSetLED, error);
    ok &= resolve(m, "SetCode", &p->SetCode, error);
    ok &= resolve(m, "InitControl", &p->InitControl, error);
    ok &= resolve(m, "SetProName", &p->SetProName, error);
    ok &= resolve(m, "PostInitControl", &p->PostInitControl, error);
    ok &= resolve(m, "Config", &p->Config, error);
    ok &= resolve(m, "Update", &p->Update, error);
    ok &= resolve(m, "StopPlug", &p->StopPlug, error);
    ok &= resolve(m, "Notify", &p->Notify, error);
    ok &= resolve(m, "JogOn", &p->JogOn, error);
    ok &= resolve(m, "JogOff", &p->JogOff, error);
    ok &= resolve(m, "Purge", &p->Purge, error);
    ok &= resolve(m, "Home", &p->Home, error);
    ok &= resolve(m, "DoDwell", &p->DoDwell, error);
    ok &= resolve(m, "Probe", &p->Probe, error);
    ok &= resolve(m, "Reset", &p->Reset, error);
    // The module is freed and the struct reset, so no pointer into the unloaded DLL survives a
    // failed load.
    if (!ok) {
        FreeLibrary(m);
        *p = ThcPlugin();
        return false;
    }
    // The module is stored only once all 21 exports resolved, so thcUnloadPlugin frees only a
    // fully loaded plug-in.
    p->module = m;
    return true;
}

void thcUnloadPlugin(ThcPlugin *p)
{
    // A reset or never-loaded ThcPlugin has a null module, so FreeLibrary is skipped.
    if (p->module)
        FreeLibrary(p->module);
    *p = ThcPlugin();
}

// ---- host state and callbacks --------------------------------------------

static std::map<int, double> dros;
static std::map<int, int> leds;
static int menuRangeId = 0;
static std::vector<ThcHostCall> callLog;
// Read and reset only through Interlocked calls, since the plug-in may call back on any thread.
static volatile LONG callsUnderLock = 0; // callbacks may come on any thread

double thcNowMs()
{
    // The frequency is fetched once, on the first call. For example, at 10,000,000 counts per
    // second a counter of 25,000,000 gives 2500 ms.
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

static void logCall(ThcHostCall::Kind kind, int number, double value)
{
    // spyThreadHoldsLock reads the lock spy's record for this thread; it counts only once the spy
    // is installed on the plug-in.
    if (spyThreadHoldsLock())
        InterlockedIncrement(&callsUnderLock);
    // Timed, so a benchmark can tell which part of an Update took long.
    double ms = thcNowMs();
    callLog.push_back({kind, number, value, ms});
}

void thcHostReset()
{
    dros.clear();
    leds.clear();
    menuRangeId = 0;
    callLog.clear();
    InterlockedExchange(&callsUnderLock, 0);
}

void thcHostSetDro(int number, double value) { dros[number] = value; }
double thcHostDro(int number)
{
    auto it = dros.find(number);
    return it == dros.end() ? 0.0 : it->second;
}
void thcHostSetLed(int number, int on) { leds[number] = on; }
void thcHostShowSettings(const Settings &s)
{
    // DRO rows take the setting's value as it is, and LED rows take 1 for any nonzero value (0.5
    // gives 1). Rows of any other source are skipped.
    for (size_t i = 0; i < settingCount; ++i) {
        const Setting &row = settingRows[i];
        if (row.source == fromDro)
            thcHostSetDro(row.hostNumber, settingValue(s, row));
        else if (row.source == fromLed)
            thcHostSetLed(row.hostNumber, settingValue(s, row) != 0);
    }
}

void thcHostSetMenuRange(int firstId) { menuRangeId = firstId; }
const std::vector<ThcHostCall> &thcHostLog() { return callLog; }
void thcHostClearLog() { callLog.clear(); }
int thcHostTakeCallsUnderLock()
{
    // The exchange returns the count and zeroes it in one step, so an increment from another
    // thread cannot fall between the read and the reset.
    return static_cast<int>(InterlockedExchange(&callsUnderLock, 0));
}

extern "C" {
static int __cdecl hostGetMenuRange(int count)
{
    logCall(ThcHostCall::GetMenuRange, count, 0.0);
    return menuRangeId;
}
static double __cdecl hostGetDRO(int number)
{
    logCall(ThcHostCall::GetDRO, number, 0.0);
    return thcHostDro(number);
}
static void __cdecl hostSetDRO(int number, double value)
{
    logCall(ThcHostCall::SetDRO, number, value);
    // The value is stored after logging, so thcHostDro and a later GetDRO return what the plug-in
    // last set.
    dros[number] = value;
}
static int __cdecl hostGetLED(int number)
{
    logCall(ThcHostCall::GetLED, number, 0.0);
    auto it = leds.find(number);
    // An LED never set reads as 0.
    return it == leds.end() ? 0 : it->second;
}
static void __cdecl hostDoButton(int) {}
static void __cdecl hostSetLED(int, int) {}
static void __cdecl hostCode(const char *) {}
}

// Going through hostSetDRO logs the call and checks for a held lock, just as when the plug-in
// calls it.
void thcHostCallSetDro(int number, double value) { hostSetDRO(number, value); }

template <typename Fn> static void *asPointer(Fn fn) { return reinterpret_cast<void *>(fn); }

void thcHandCallbacks(const ThcPlugin &p, ThcCallbackSet set)
{
    p.SetDoButton(asPointer(hostDoButton));
    // A cleared flag hands over null for that callback. SetDoButton, SetSetLED and SetCode get the
    // do-nothing stubs in every set.
    p.SetGetMenuRange(set.getMenuRange ? asPointer(hostGetMenuRange) : nullptr);
    p.SetGetDRO(set.getDro ? asPointer(hostGetDRO) : nullptr);
    p.SetSetDRO(set.setDro ? asPointer(hostSetDRO) : nullptr);
    p.SetGetLED(set.getLed ? asPointer(hostGetLED) : nullptr);
    p.SetSetLED(asPointer(hostSetLED));
    p.SetCode(asPointer(hostCode));
}

// ---- the host's window -----------------------------------------------------

static LRESULT CALLBACK mach3Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND thcCreateMach3Window(const std::vector<std::string> &menuItems)
{
    static const char cls[] = "ThcTestHostMach3";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = mach3Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    // The result is ignored: on a second window the class already exists, and CreateWindowExA uses
    // it by name.
    RegisterClassA(&wc); // a second call finds it registered already

    std::vector<std::string> items = menuItems;
    if (items.empty())
        items = {"File", "PlugIn Control", "Help"};
    HMENU bar = CreateMenu();
    for (const std::string &item : items) {
        // A '!' item is a plain command (id 9000) whose text drops the '!'. Every other item is a
        // popup holding one "Existing" entry (id 9001).
        if (!item.empty() && item[0] == '!') {
            AppendMenuA(bar, MF_STRING, 9000, item.c_str() + 1);
            continue;
        }
        HMENU popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, 9001, "Existing");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), item.c_str());
    }
    return CreateWindowExA(0, cls, "Mach3", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, bar,
                           GetModuleHandleA(nullptr), nullptr);
}

void thcDestroyMach3Window(HWND window)
{
    if (window)
        DestroyWindow(window); // destroys its menu too
}

void thcPumpMessages(int ms)
{
    DWORD start = GetTickCount();
    // The do-while dispatches once even when `ms` is 0 or less. Unsigned subtraction keeps the
    // elapsed time right across a GetTickCount wrap.
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The loop ends only after a 5 ms sleep, so it may run up to about one round past `ms`.
        Sleep(5);
    } while (static_cast<int>(GetTickCount() - start) < ms);
}

bool thcPumpTicks(HWND window, int ticks)
{
    const DWORD guardMs = 60000;
    DWORD start = GetTickCount();
    int seen = 0;
    while (seen < ticks) {
        MSG msg;
        // The 60-second guard is checked only when the queue is empty; after that it returns false
        // however many ticks came.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (GetTickCount() - start > guardMs)
                return false;
            // Waits up to 10 ms for new input instead of spinning on an empty queue.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // Every message is dispatched, but only WM_TIMER for this window counts toward `ticks`.
        if (msg.message == WM_TIMER && msg.hwnd == window)
            seen++;
    }
    return true;
}
