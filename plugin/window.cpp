#include "window.h"

#include "frame_format.h"
#include "protocol.h"
#include "serial.h"
#include "settings.h"
#include "status_text.h"

#include <cstdio>

HWND hWnd = 0;
HWND hCombo = 0;
HWND hStatusLbl = 0;
HWND hTxView = 0;
HWND hRxView = 0;
HFONT hFont = 0;

static const UINT_PTR refreshTimer = 1;
static const UINT refreshMs = 100;
// Asks the window's own thread to destroy it (see closeLinkWindow).
static const UINT msgDestroySelf = WM_APP + 1;
// How long another thread waits for the window's thread to do so. Under
// Wine without a window manager, destroying a shown window alone takes ~2 s.
static const UINT destroyWaitMs = 5000;
// Each window keeps its own font here, so a window destroyed late frees its
// font and not that of a newer window.
static const char fontProp[] = "THCPluginV5.font";

static HeldStatus heldStatus; // why the last connect did nothing, while it stands

// The window class and styles of each kind of control.
struct KindClass {
    const char *cls;
    DWORD style;
};
static const KindClass kindClasses[] = {
    {"STATIC", 0},                                      // kindLabel
    {"COMBOBOX", WS_VSCROLL | CBS_DROPDOWNLIST},        // kindPortList
    {"BUTTON", BS_PUSHBUTTON},                          // kindButton
    {"EDIT", WS_BORDER | ES_READONLY | ES_AUTOHSCROLL}, // kindView
};

static HWND addControl(HWND parent, const LinkControlRow &row)
{
    const KindClass &k = kindClasses[row.kind];
    return CreateWindowExA(0, k.cls, row.text, WS_CHILD | WS_VISIBLE | k.style, row.x, row.y, row.w,
                           row.h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), 0,
                           nullptr);
}

void showWindow()
{
    if (hWnd) {
        ShowWindow(hWnd, SW_SHOW);
        SetForegroundWindow(hWnd);
        return;
    }
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = linkWindowClass;
    // A class left behind by an earlier load of this plug-in whose window
    // outlived it points at the default procedure: register ours instead.
    WNDCLASSA existing;
    if (GetClassInfoA(inst, linkWindowClass, &existing) && existing.lpfnWndProc != WndProc)
        UnregisterClassA(linkWindowClass, inst);
    RegisterClassA(&wc); // fails harmlessly when an earlier window registered it
    hWnd = CreateWindowExA(0, linkWindowClass, linkWindowTitle,
                           WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                           linkWindowWidth, linkWindowHeight, nullptr, nullptr, inst, nullptr);
    if (hWnd)
        ShowWindow(hWnd, SW_SHOW);
}

static void onCreate(HWND hwnd)
{
    hFont = CreateFontA(viewFontHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        viewFontFace);
    SetPropA(hwnd, fontProp, hFont);
    HWND made[linkControlCount];
    for (int i = 0; i < linkControlCount; ++i) {
        made[i] = addControl(hwnd, linkControls[i]);
        if (i == ctlPortList)
            enumPorts(made[i]); // filled before the buttons exist
    }
    hCombo = made[ctlPortList];
    hStatusLbl = made[ctlStatus];
    hTxView = made[ctlTxView];
    hRxView = made[ctlRxView];
    SendMessageA(hTxView, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    SendMessageA(hRxView, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    SetTimer(hwnd, refreshTimer, refreshMs, nullptr);
}

static void onTimer()
{
    if (hWnd && IsWindowVisible(hWnd))
        updateDisp();
}

static void onCommand(HWND hwnd, int id)
{
    if (id == idConnect || id == idDisconnect || id == idConnectAndClose || id == idDisconnect2)
        releaseStatus(heldStatus); // the operator acts again: the link state speaks
    switch (id) {
    case idConnect:
        doConnect();
        break;
    case idDisconnect:
    case idDisconnect2:
        doDisconnect();
        break;
    case idConnectAndClose:
        doConnect();
        ShowWindow(hwnd, SW_HIDE);
        break;
    default:
        break;
    }
}

static void onDestroy(HWND hwnd)
{
    if (HANDLE font = RemovePropA(hwnd, fontProp))
        DeleteObject(font);
    if (hwnd != hWnd && hWnd)
        return; // an older window that went late: the current one stays
    hWnd = hCombo = hStatusLbl = hTxView = hRxView = 0;
    hFont = 0;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        onCreate(hwnd);
        return 0;
    case WM_TIMER:
        onTimer();
        return 0;
    case WM_COMMAND:
        onCommand(hwnd, LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        // The close box only hides: the link and the window's state stay.
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_DESTROY:
        onDestroy(hwnd);
        return 0;
    case msgDestroySelf:
        DestroyWindow(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void updateDisp()
{
    if (!hWnd || !IsWindowVisible(hWnd))
        return;
    char text[statusTextSize];
    refreshStatus(heldStatus, connected, comPort, text, sizeof text);
    SetWindowTextA(hStatusLbl, text);

    if (hTxView) {
        char tx[readableBufSize];
        if (connected)
            formatReadable(currentFrameInput(), tx, sizeof tx);
        else
            snprintf(tx, sizeof tx, "%s", textNoLink);
        SetWindowTextA(hTxView, tx);
    }
    if (hRxView && lastTelemetryLen > 0) {
        char rx[sizeof lastTelemetry];
        if (connected)
            formatRxLine(lastTelemetry, rx, sizeof rx);
        else
            snprintf(rx, sizeof rx, "%s", textNoLink);
        SetWindowTextA(hRxView, rx);
    }
}

// A status message that the next ticks leave standing.
static void showHeld(const char *text)
{
    holdStatus(heldStatus, text, connected);
    SetWindowTextA(hStatusLbl, text);
}

void doConnect()
{
    int sel = static_cast<int>(SendMessageA(hCombo, CB_GETCURSEL, 0, 0));
    // CB_GETLBTEXT takes no buffer size: check the entry fits before fetching.
    LRESULT len = sel == CB_ERR ? CB_ERR : SendMessageA(hCombo, CB_GETLBTEXTLEN, sel, 0);
    char port[listEntrySize];
    if (len == CB_ERR || len >= static_cast<LRESULT>(sizeof port)) {
        showHeld(textChoosePort);
        return;
    }
    SendMessageA(hCombo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(port));
    if (serialOpen(port)) {
        updateDisp();
        return;
    }
    DWORD code = GetLastError();
    char text[statusTextSize];
    formatOpenError(code, port, text, sizeof text);
    showHeld(text);
}

void doDisconnect()
{
    serialClose();
    updateDisp();
}

void closeLinkWindow(bool unloading)
{
    HWND w = hWnd;
    if (!w)
        return;
    hWnd = 0;
    // DestroyWindow only works on the thread that created the window.
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(w);
        return;
    }
    // From any other thread that one is asked to, and waited for a bounded
    // time; a request it has not taken by then is dropped, so it is posted
    // again for that thread to carry out when it takes messages again.
    if (!unloading) {
        if (!SendMessageTimeoutA(w, msgDestroySelf, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                 destroyWaitMs, nullptr) &&
            IsWindow(w))
            PostMessageA(w, msgDestroySelf, 0, 0);
        return;
    }
    // This code is about to go: first the window and its class fall back to
    // the default procedure, so that no message, tick or late close can
    // reach it; then the default procedure closes the window.
    HANDLE font = GetPropA(w, fontProp);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    SetClassLongPtrA(w, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    if (!SendMessageTimeoutA(w, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, destroyWaitMs,
                             nullptr) &&
        IsWindow(w))
        PostMessageA(w, WM_CLOSE, 0, 0);
    if (!IsWindow(w) && font)
        DeleteObject(font); // not while a window that outlives us may still draw with it
}
