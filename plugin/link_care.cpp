#include "link_care.h"

#include "bounds.h"
#include "interface_map.h"
#include "link_care_rules.h"
#include "serial.h"
#include "settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The keys as read by SetProName, before any other thread looks at them.
struct CareSettings {
    int autoConnect = 0;         // AutoConectar=1 was read
    unsigned long silenceMs = 0; // SinDatos in ms; 0: off
};

// What Update's thread, the window's (Conectar, Desconectar) and an
// attempt's thread share: touched only under careLock. That lock is taken
// after the link's, never before, and no call into the link is made while
// it is held.
struct LinkCare {
    char port[portNameSize] = ""; // the port to open: Puerto, then the last one connected to
    int hostStarted = 0;          // PostInitControl came
    int startTried = 0;           // the port was opened (or tried) at start
    int wanted = 0;               // the link should be open: kept so by retrying
    int retrying = 0;             // the link closed by itself and is being tried again
    LinkDrop reason = dropNone;   // why it closed, for the status line
    // Bumped when the operator takes over or the plug-in stops: an attempt
    // begun before that is not kept.
    unsigned long round = 0;
    DWORD lastTry = 0;       // GetTickCount when the last attempt began
    HANDLE attempt = nullptr; // the thread of the attempt in flight, if any
    int silent = 0;           // the THC's silence is being shown
};

// Update's thread only: the silence of the current connection.
struct SilenceWatch {
    unsigned long connection = 0; // the connection it is measured on
    DWORD lastLine = 0;           // GetTickCount of its last complete line (or its opening)
};

CareSettings settings = {};
LinkCare care = {};
SilenceWatch silence = {};
// Zero-initialized, so nothing runs at load.
SRWLOCK careLock = SRWLOCK_INIT;

// An attempt's own copy of what it tries, freed by its thread.
struct Attempt {
    char port[portNameSize];
    unsigned long round;
    HMODULE module; // the reference to this module the thread holds
};

const char keyAutoConnect[] = "AutoConectar";
const char keyPort[] = "Puerto";
const char keySilence[] = "SinDatos";

// How long the operator's Conectar or Desconectar, or the plug-in's stop,
// waits for an attempt in flight to end. An open of a port that is there
// takes milliseconds, even on a USB adapter; one that has not ended by then
// is left to end by itself, and what it opens is not kept.
enum { attemptWaitMs = 3000 };

} // namespace

static void lockCare() { AcquireSRWLockExclusive(&careLock); }
static void unlockCare() { ReleaseSRWLockExclusive(&careLock); }

void loadLinkCareSettings()
{
    char text[iniValueSize];
    readSettingText(keyAutoConnect, text, sizeof text);
    settings.autoConnect = parseAutoConnect(text);
    readSettingText(keySilence, text, sizeof text);
    settings.silenceMs = parseSilenceMs(text);
    readSettingText(keyPort, text, sizeof text);
    lockCare();
    parseComPort(text, care.port, sizeof care.port);
    unlockCare();
}

void saveLinkCareSettings()
{
    char port[portNameSize];
    lockCare();
    memcpy(port, care.port, sizeof port);
    unlockCare();
    if (settings.autoConnect && port[0])
        writeSettingText(keyPort, port);
}

void linkCareHostStarted()
{
    lockCare();
    care.hostStarted = 1;
    unlockCare();
}

// Asked by the link as it takes an attempt's port: kept only when the
// retrying it belongs to still goes on, which then ends.
static int keepAttempt(void *context)
{
    const Attempt *attempt = static_cast<const Attempt *>(context);
    lockCare();
    int keep = care.round == attempt->round && care.wanted && care.retrying;
    if (keep) {
        care.retrying = 0;
        care.reason = dropNone;
    }
    unlockCare();
    return keep;
}

// An attempt's thread: one open of the port, away from Update, since on
// Windows opening a USB adapter can take tens of milliseconds. It holds a
// reference to this module while it runs, so a host that unloads the
// plug-in meanwhile does not pull its code away.
static DWORD WINAPI attemptThread(LPVOID param)
{
    Attempt *attempt = static_cast<Attempt *>(param);
    HANDLE port = serialOpenPort(attempt->port);
    if (port != INVALID_HANDLE_VALUE)
        serialAdopt(attempt->port, port, keepAttempt, attempt);
    HMODULE module = attempt->module;
    free(attempt);
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

// Whether an attempt is still in flight; forgets one that has ended. The
// care's lock is held.
static bool attemptInFlight()
{
    if (!care.attempt)
        return false;
    if (WaitForSingleObject(care.attempt, 0) == WAIT_TIMEOUT)
        return true;
    CloseHandle(care.attempt);
    care.attempt = nullptr;
    return false;
}

// Starts an attempt on the port; the care's lock is held. When no thread can
// be had, the next Update tries again.
static void startAttempt()
{
    Attempt *attempt = static_cast<Attempt *>(malloc(sizeof(Attempt)));
    if (!attempt)
        return;
    memcpy(attempt->port, care.port, sizeof attempt->port);
    attempt->round = care.round;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&attemptThread), &attempt->module)) {
        free(attempt);
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, attemptThread, attempt, 0, nullptr);
    if (!thread) {
        FreeLibrary(attempt->module);
        free(attempt);
        return;
    }
    care.attempt = thread;
    care.lastTry = GetTickCount();
}

void linkCareBeforeUpdate()
{
    if (!settings.autoConnect)
        return;
    lockCare();
    bool starting = care.hostStarted && !care.startTried;
    unlockCare();
    // The operator may have connected from the window before the first
    // Update: that link is kept, not tried again. Asked before the care's
    // lock is taken, which never comes before the link's.
    int connected = starting ? serialConnected() : 0;
    lockCare();
    if (starting && !care.startTried) {
        care.startTried = 1;
        if (care.port[0] && !connected) {
            care.wanted = 1;
            care.retrying = 1; // until it opens
            care.lastTry = GetTickCount() - reconnectEveryMs; // the first one now
        }
    }
    if (care.retrying && !attemptInFlight() && reconnectWaitMs(GetTickCount(), care.lastTry) == 0)
        startAttempt();
    unlockCare();
}

// Ends the retrying and waits, for a bounded time, for an attempt in flight,
// so that the port is free for what comes next.
static void endRetrying()
{
    lockCare();
    care.round++;
    care.wanted = 0;
    care.retrying = 0;
    HANDLE attempt = care.attempt;
    care.attempt = nullptr;
    unlockCare();
    if (attempt) {
        // Not on the attempt's own thread: there the host unloaded the
        // plug-in during the attempt, whose end unloads it now.
        if (GetThreadId(attempt) != GetCurrentThreadId())
            WaitForSingleObject(attempt, attemptWaitMs);
        CloseHandle(attempt);
    }
}

// The silence of the THC on the current connection; its line resets it.
// Returns whether it is to be shown now for the first time.
static bool silenceBegins(const LinkFacts &link)
{
    if (!settings.silenceMs || !link.connected)
        return false;
    if (link.connectionCount != silence.connection) {
        silence.connection = link.connectionCount;
        silence.lastLine = link.openedAt;
    }
    return silenceDue(GetTickCount(), silence.lastLine, settings.silenceMs);
}

void linkCareAfterUpdate(const HostLink &host)
{
    // Without the keys the care has nothing to watch: no look at the link.
    if (!settings.autoConnect && !settings.silenceMs)
        return;
    LinkFacts link = serialFacts();
    bool silent = silenceBegins(link);
    bool zero = false;
    lockCare();
    if (settings.autoConnect && care.wanted && !link.connected && !care.retrying) {
        care.reason = link.lastDrop;
        care.retrying = 1;
        care.lastTry = GetTickCount(); // the next attempt about a second from now
    }
    if (!silent) {
        care.silent = 0;
    } else if (!care.silent) {
        care.silent = 1;
        zero = true;
    }
    unlockCare();
    // Once: the DRO must not keep showing the last voltage as if the arc
    // were steady, and the next line with a voltage sets it again.
    if (zero && host.SetDRO)
        host.SetDRO(droArcVoltage, 0.0);
}

void linkCareLineCame()
{
    silence.lastLine = GetTickCount();
    lockCare();
    care.silent = 0;
    unlockCare();
}

void linkCareConnected(const char *port)
{
    lockCare();
    snprintf(care.port, sizeof care.port, "%s", port);
    if (settings.autoConnect) {
        care.reason = dropNone;
        care.wanted = 1;
    }
    unlockCare();
}

void linkCareDisconnecting() { endRetrying(); }

void linkCareStop() { endRetrying(); }

bool linkCareStatus(char *buf, size_t size)
{
    char port[portNameSize];
    lockCare();
    int retrying = care.retrying;
    int silent = care.silent;
    LinkDrop reason = care.reason;
    memcpy(port, care.port, sizeof port);
    unlockCare();
    if (retrying) {
        formatReconnecting(port, reason, buf, size);
        return true;
    }
    if (silent && serialConnected()) {
        formatSilent(serialFacts().comPort, buf, size);
        return true;
    }
    return false;
}
