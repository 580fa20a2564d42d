#include "window.h"

#include "arc_log.h"
#include "bounds.h"
#include "frame_format.h"
#include "link_care.h"
#include "protocol.h"
#include "serial.h"
#include "settings.h"
#include "status_text.h"
#include "value_ranges.h"
#include "timings.h"
#include "value_reset.h"

#include <windows.h>

#include <cstdio>

namespace {

// The window and what it holds. All of it is 0 while no window exists.
struct LinkWindow {
    HWND hWnd = 0;           // the window
    HWND hCombo = 0;         // port list
    HWND hStatusLbl = 0;     // status line
    HWND hTxView = 0;        // parameters sent, readable
    HWND hRxView = 0;        // last line received
    HWND hReset = 0;         // sets the values the THC cannot mean back to their defaults
    HFONT hFont = 0;         // font of the two views
    unsigned long ticks = 0; // refresh ticks so far
};

LinkWindow linkWindow = {};
// The host's callbacks, as exports.cpp keeps them: the reset button sets DROs.
const HostLink *hostLink = nullptr;
// What the status line keeps between refreshes; it outlives a window, so
// that a drop told in one is not told again in the next.
StatusMemory statusMemory = {};

} // namespace

static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
static void refreshWindow();
static LinkFacts showStatus(const SentValues &sent);
static void doConnect();
static void doDisconnect();
static void resetValues();
static void listPort(const char *port);
static void listLinkPorts();

static const UINT_PTR refreshTimer = 1;
// Asks the window's own thread to destroy it (see closeLinkWindow).
static const UINT msgDestroySelf = WM_APP + 1;
// How the status label draws its text (a static control's left-aligned,
// word-wrapped text without accelerators), so that it is measured the same way.
static const UINT statusDrawFlags = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
// Each window keeps its own font here, so a window destroyed late frees its
// font and not that of a newer window.
static const char fontProp[] = "THCPluginV5.font";

// The window class and styles of each kind of control.
struct KindClass {
    const char *cls;
    DWORD style; // WS_VISIBLE for the controls shown from the start
};
static const KindClass kindClasses[] = {
    {"STATIC", WS_VISIBLE},                                          // kindLabel
    {"STATIC", WS_VISIBLE | SS_NOPREFIX},                            // kindStatus
    {"COMBOBOX", WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST},        // kindPortList
    {"BUTTON", WS_VISIBLE | BS_PUSHBUTTON},                          // kindButton
    {"EDIT", WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL}, // kindView
    {"BUTTON", BS_PUSHBUTTON},                                       // kindOffer
};

// The list holds the ports that open now, and nothing else.
static void fillPortList(HWND combo)
{
    PortList ports;
    enumPorts(&ports);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < ports.count; ++i)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ports.names[i]));
}

static HWND addControl(HWND parent, const LinkControlRow &row)
{
    const KindClass &k = kindClasses[row.kind];
    return CreateWindowExA(0, k.cls, row.text, WS_CHILD | k.style, row.x, row.y, row.w, row.h,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), 0,
                           nullptr);
}

// The port the list shows as chosen, into port; false when none is, or when
// the entry would not fit (CB_GETLBTEXT takes no buffer size).
static bool chosenPort(char (&port)[listEntrySize])
{
    HWND combo = linkWindow.hCombo;
    int sel = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    LRESULT len = sel == CB_ERR ? CB_ERR : SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0);
    if (len == CB_ERR || len >= static_cast<LRESULT>(sizeof port))
        return false;
    SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(port));
    return true;
}

// The ports that open now, the chosen one still chosen when it is among them:
// an adapter plugged in since the last look shows up.
static void refreshPortList()
{
    char port[listEntrySize];
    bool had = chosenPort(port);
    fillPortList(linkWindow.hCombo);
    if (!had)
        return;
    LRESULT at = SendMessageA(linkWindow.hCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(port));
    if (at != CB_ERR)
        SendMessageA(linkWindow.hCombo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void showWindow(const HostLink &host)
{
    hostLink = &host;
    if (linkWindow.hWnd) {
        // A port held by our own link would not open for the list: keep the
        // list as it is while connected.
        if (!serialConnected())
            refreshPortList();
        listLinkPorts();
        ShowWindow(linkWindow.hWnd, SW_SHOW);
        SetForegroundWindow(linkWindow.hWnd);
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
    linkWindow.hWnd =
        CreateWindowExA(0, linkWindowClass, linkWindowTitle,
                        WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                        linkWindowWidth, linkWindowHeight, nullptr, nullptr, inst, nullptr);
    if (linkWindow.hWnd) {
        ShowWindow(linkWindow.hWnd, SW_SHOW);
        showStatus(lastSentValues()); // what the status line has to say from the start
    }
}

// `port` in the list, added when the list lacks it (a port the link holds,
// or one that is gone while the care waits for it), and shown as chosen when
// the operator has chosen none. A choice the operator made stays.
static void listPort(const char *port)
{
    if (!port[0])
        return;
    HWND combo = linkWindow.hCombo;
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(port));
    if (at == CB_ERR)
        at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    if (at != CB_ERR && at != CB_ERRSPACE && SendMessageA(combo, CB_GETCURSEL, 0, 0) == CB_ERR)
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// The ports the link holds, which therefore do not open for the list: the
// linked one, and while the care retries, the one it waits for.
static void listLinkPorts()
{
    LinkFacts link = serialFacts();
    if (link.connected)
        listPort(link.comPort);
    CareView care = linkCareView();
    if (care.retrying)
        listPort(care.port);
}

static void onCreate(HWND hwnd)
{
    LinkWindow &w = linkWindow;
    w.hFont = CreateFontA(viewFontHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          viewFontFace);
    SetPropA(hwnd, fontProp, w.hFont);
    HWND made[linkControlCount];
    for (int i = 0; i < linkControlCount; ++i) {
        made[i] = addControl(hwnd, linkControls[i]);
        if (i == ctlPortList)
            fillPortList(made[i]); // filled before the buttons exist
    }
    w.hCombo = made[ctlPortList];
    listLinkPorts();
    w.hStatusLbl = made[ctlStatus];
    w.hTxView = made[ctlTxView];
    w.hRxView = made[ctlRxView];
    w.hReset = made[ctlResetValues];
    SendMessageA(w.hTxView, WM_SETFONT, reinterpret_cast<WPARAM>(w.hFont), TRUE);
    SendMessageA(w.hRxView, WM_SETFONT, reinterpret_cast<WPARAM>(w.hFont), TRUE);
    SetTimer(hwnd, refreshTimer, windowRefreshMs, nullptr);
}

static void onTimer()
{
    if (linkWindow.hWnd && IsWindowVisible(linkWindow.hWnd)) {
        linkWindow.ticks++;
        refreshWindow();
    }
}

static void onCommand(HWND hwnd, int id)
{
    if (id == idConnect || id == idDisconnect || id == idConnectAndClose ||
        id == idDisconnectBelow || id == idResetValues)
        statusOperatorActs(statusMemory); // the operator acts again: the link state speaks
    switch (id) {
    case idResetValues:
        resetValues();
        break;
    case idConnect:
        doConnect();
        break;
    case idDisconnect:
    case idDisconnectBelow:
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
    if (hwnd != linkWindow.hWnd && linkWindow.hWnd)
        return; // an older window that went late: the current one stays
    linkWindow = LinkWindow();
    statusOperatorActs(statusMemory); // a new window starts from the link's state
}

static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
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

// A status message that the next ticks leave standing.
static void showHeld(const char *text)
{
    statusAnswer(statusMemory, text, serialConnected());
    refreshWindow();
}

// Whether `text` shows whole in the status label: measured in the label's
// own font, word-wrapped as the label draws it, against its client area.
static bool statusFits(const char *text, void *context)
{
    HWND label = static_cast<HWND>(context);
    RECT client;
    if (!GetClientRect(label, &client))
        return true;
    HDC dc = GetDC(label);
    if (!dc)
        return true;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    RECT need = {0, 0, client.right, 0};
    DrawTextA(dc, text, -1, &need, statusDrawFlags | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return need.right <= client.right && need.bottom <= client.bottom;
}

// Gathers the facts, has the status line composed from them and shows it,
// and offers the reset button while it has something to do; returns the
// link as seen.
static LinkFacts showStatus(const SentValues &sent)
{
    LinkWindow &w = linkWindow;
    StatusFacts facts;
    facts.link = serialFacts();
    CareView care = linkCareView();
    facts.retrying = care.retrying;
    facts.carePort = care.port;
    facts.careReason = care.reason;
    facts.silent = care.silent;
    SettingProblems problems;
    if (takeSettingProblems(&problems))
        facts.problems = &problems;
    facts.arcLogStopped = takeArcLogProblem();
    char warning[statusTextSize] = "";
    if (sent.check.first >= 0)
        formatOutOfRange(valueRanges[sent.check.first], sent.settings, warning, sizeof warning);
    facts.warning = warning;
    facts.ticks = w.ticks;
    facts.fits = statusFits;
    facts.fitsContext = w.hStatusLbl;
    char text[statusLineSize];
    composeStatus(statusMemory, facts, text, sizeof text);
    SetWindowTextA(w.hStatusLbl, text);
    // The reset button is there while the link carries a value it can set back.
    bool offer = facts.link.connected && valuesToReset(sent.settings).count > 0;
    if ((IsWindowVisible(w.hReset) != FALSE) != offer)
        ShowWindow(w.hReset, offer ? SW_SHOW : SW_HIDE);
    return facts.link;
}

// The status line and the two views, while the window shows.
static void refreshWindow()
{
    LinkWindow &w = linkWindow;
    if (!w.hWnd || !IsWindowVisible(w.hWnd))
        return;
    SentValues sent = lastSentValues();
    LinkFacts link = showStatus(sent);
    if (w.hTxView) {
        char tx[readableBufSize];
        if (link.connected)
            formatReadable(sent.settings, tx, sizeof tx);
        else
            snprintf(tx, sizeof tx, "%s", textNoLink);
        SetWindowTextA(w.hTxView, tx);
    }
    char line[telemetryBufSize];
    if (w.hRxView && lastTelemetryLine(line, sizeof line) > 0) {
        char rx[telemetryBufSize];
        if (link.connected)
            formatRxLine(line, rx, sizeof rx);
        else
            snprintf(rx, sizeof rx, "%s", textNoLink);
        SetWindowTextA(w.hRxView, rx);
    }
}

static void doConnect()
{
    char port[listEntrySize];
    if (!chosenPort(port)) {
        showHeld(textChoosePort);
        return;
    }
    bool wasWanted = linkCareOperatorConnects(); // the operator takes over from any retrying
    OpenFailure failure;
    if (unsigned long connection = serialOpen(port, &failure)) {
        linkCareConnected(port, connection);
        refreshWindow();
        return;
    }
    linkCareConnectFailed(wasWanted); // the care goes on where it was
    char text[statusTextSize];
    formatOpenError(failure, port, text, sizeof text);
    showHeld(text);
}

// Sets each value the THC cannot mean that the host holds in a user DRO back
// to the plug-in's default, through the host, which keeps user DROs in the
// profile; the next Update sends them. Only those DROs are touched.
static void resetValues()
{
    ValueResets resets = valuesToReset(lastSentValues().settings);
    if (resets.count == 0 || !hostLink || !hostLink->SetDRO)
        return;
    for (int i = 0; i < resets.count; ++i)
        hostLink->SetDRO(resets.items[i].dro, resets.items[i].value);
    char what[statusLineSize];
    formatResets(resets, what, sizeof what);
    statusValuesReset(statusMemory, what, linkWindow.ticks);
    arcLogValuesReset(resets);
    refreshWindow();
}

static void doDisconnect()
{
    linkCareDisconnecting();
    serialClose();
    refreshWindow();
}

// From a thread other than the window's: that one is asked to destroy it,
// and waited for a bounded time; a request it has not taken by then is
// dropped, so it is posted again for that thread to carry out when it takes
// messages again.
static void askToDestroy(HWND w)
{
    if (!SendMessageTimeoutA(w, msgDestroySelf, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             windowDestroyWaitMs, nullptr) &&
        IsWindow(w))
        PostMessageA(w, msgDestroySelf, 0, 0);
}

// Leaves a window to the default procedure, which then closes it: no
// message, tick or late close reaches this module's code afterwards. On the
// window's own thread it goes at once. From another thread the current
// window is waited for (a bounded time) so that its font can go too; one
// that an earlier stop already left to its thread is only told to close.
static void detachWindow(HWND w, bool wait)
{
    HANDLE font = GetPropA(w, fontProp);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    SetClassLongPtrA(w, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
        DestroyWindow(w);
    else if (!wait || !SendMessageTimeoutA(w, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                           windowDestroyWaitMs, nullptr))
        PostMessageA(w, WM_CLOSE, 0, 0);
    if (!IsWindow(w) && font)
        DeleteObject(font); // not while a window that outlives us may still draw with it
}

// Every window of our class in this process, whichever thread and whichever
// load of the plug-in made it.
static BOOL CALLBACK detachIfOurs(HWND w, LPARAM current)
{
    char cls[sizeof linkWindowClass + 1] = "";
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && GetClassNameA(w, cls, sizeof cls) &&
        lstrcmpA(cls, linkWindowClass) == 0)
        detachWindow(w, reinterpret_cast<HWND>(current) == w);
    return TRUE;
}

void closeLinkWindow(bool unloading)
{
    HWND w = linkWindow.hWnd;
    linkWindow.hWnd = 0;
    if (w && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(w); // our own thread: at once
        w = 0;
    } else if (w && !unloading) {
        askToDestroy(w);
    }
    if (unloading)
        EnumWindows(detachIfOurs, reinterpret_cast<LPARAM>(w));
}
