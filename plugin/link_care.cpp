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
    LinkDrop reason = dropNone;   // why it closed, set as the retrying begins
    // Bumped when the operator takes over or the plug-in stops: an attempt
    // begun before that is not kept.
    unsigned long round = 0;
    DWORD lastTry = 0; // GetTickCount when the last attempt began
    int silent = 0;    // the THC's silence is being shown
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
};

// Where attempts run: a thread pool of the plug-in's own that keeps one
// thread waiting, made when the host starts the plug-in with AutoConectar=1
// and kept until unload, so that starting an attempt costs Update no thread.
// The pool's threads run no code of this module between attempts.
struct Attempts {
    PTP_POOL pool = nullptr;
    TP_CALLBACK_ENVIRON environment;
    HANDLE idle = nullptr; // manual-reset: set while no attempt is in flight
};
Attempts attempts;

const char keyAutoConnect[] = "AutoConectar";
const char keyPort[] = "Puerto";
const char keySilence[] = "SinDatos";

// How long the operator's Conectar or Desconectar, or the plug-in's stop,
// waits for an attempt in flight to end. An open of a port that is there
// takes milliseconds, even on a USB adapter; one that has not ended by then
// is left to end by itself, and what it opens is not kept.
enum { attemptWaitMs = 3000 };

} // namespace

static bool preparePool();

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
    if (settings.autoConnect)
        preparePool();
    unlockCare();
}

// Asked by the link as it takes an attempt's port: kept only when the
// retrying it belongs to still goes on, which then ends.
static int keepAttempt(void *context)
{
    const Attempt *attempt = static_cast<const Attempt *>(context);
    lockCare();
    int keep = care.round == attempt->round && care.wanted && care.retrying;
    if (keep)
        care.retrying = 0;
    unlockCare();
    return keep;
}

// An attempt: one open of the port, away from Update, since on Windows
// opening a USB adapter can take tens of milliseconds. It runs on a thread
// of the process's pool, which holds this module while it runs, so that a
// host that unloads the plug-in meanwhile does not pull its code away.
static void CALLBACK attemptCallback(PTP_CALLBACK_INSTANCE, PVOID param)
{
    Attempt *attempt = static_cast<Attempt *>(param);
    HANDLE port = serialOpenPort(attempt->port);
    if (port != INVALID_HANDLE_VALUE)
        serialAdopt(attempt->port, port, keepAttempt, attempt);
    free(attempt);
    SetEvent(attempts.idle);
}

// Whether an attempt is still in flight. The care's lock is held.
static bool attemptInFlight()
{
    return attempts.idle && WaitForSingleObject(attempts.idle, 0) == WAIT_TIMEOUT;
}

// Makes the pool, once; false when Windows has none to give.
static bool preparePool()
{
    if (attempts.idle)
        return true;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&attemptCallback), &self))
        return false;
    PTP_POOL pool = CreateThreadpool(nullptr);
    if (!pool)
        return false;
    HANDLE idle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    if (!idle || !SetThreadpoolThreadMinimum(pool, 1)) {
        if (idle)
            CloseHandle(idle);
        CloseThreadpool(pool);
        return false;
    }
    SetThreadpoolThreadMaximum(pool, 1); // one attempt at a time
    InitializeThreadpoolEnvironment(&attempts.environment);
    SetThreadpoolCallbackPool(&attempts.environment, pool);
    // The module stays loaded while an attempt is queued or runs.
    SetThreadpoolCallbackLibrary(&attempts.environment, self);
    attempts.pool = pool;
    attempts.idle = idle;
    return true;
}

// Starts an attempt on the port; the care's lock is held. What cannot be had
// (memory, a pool) leaves it to the next Update.
static void startAttempt()
{
    if (!preparePool())
        return;
    Attempt *attempt = static_cast<Attempt *>(malloc(sizeof(Attempt)));
    if (!attempt)
        return;
    memcpy(attempt->port, care.port, sizeof attempt->port);
    attempt->round = care.round;
    ResetEvent(attempts.idle);
    if (!TrySubmitThreadpoolCallback(attemptCallback, attempt, &attempts.environment)) {
        SetEvent(attempts.idle);
        free(attempt);
        return;
    }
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
            care.reason = dropNone;
            care.lastTry = GetTickCount() - reconnectEveryMs; // the first one now
        }
    }
    if (care.retrying && reconnectWaitMs(GetTickCount(), care.lastTry) == 0 && !attemptInFlight())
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
    HANDLE idle = attempts.idle;
    unlockCare();
    if (idle)
        WaitForSingleObject(idle, attemptWaitMs);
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

void linkCareAfterUpdate(const HostLink &host, const LinkFacts &link)
{
    // Without the keys the care has nothing to watch.
    if (!settings.autoConnect && !settings.silenceMs)
        return;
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

// The silence shown ends in this Update's last step, which finds the line.
void linkCareLineCame() { silence.lastLine = GetTickCount(); }

void linkCareConnected(const char *port)
{
    lockCare();
    snprintf(care.port, sizeof care.port, "%s", port);
    if (settings.autoConnect)
        care.wanted = 1;
    unlockCare();
}

void linkCareDisconnecting() { endRetrying(); }

void linkCareStop(bool unloading)
{
    endRetrying();
    // Unloaded: no attempt can be in flight, since one holds the module.
    // Closing the pool only asks its thread to end; nothing is waited for.
    if (unloading && attempts.idle) {
        CloseThreadpool(attempts.pool);
        CloseHandle(attempts.idle);
        attempts = Attempts();
    }
}

bool linkCareStatus(const LinkFacts &link, char *buf, size_t size)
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
    if (silent && link.connected) {
        formatSilent(link.comPort, buf, size);
        return true;
    }
    return false;
}
