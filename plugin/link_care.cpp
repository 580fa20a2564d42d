#include "link_care.h"

#include "bounds.h"
#include "interface_map.h"
#include "link_care_rules.h"
#include "plugin_locks.h"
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
// attempt's thread share: touched only while lockCare is held. That lock is
// taken after the link's, never before (plugin_locks.h), and no call into
// the link is made while it is held.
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
    // The connection the care last saw open (an attempt kept it, or the
    // operator's Conectar opened it): only its closing is a drop, so facts
    // taken before a newer one opened are not read as one.
    unsigned long connection = 0;
    DWORD lastTry = 0; // GetTickCount when the last attempt began
    int silent = 0;    // the THC's silence is being shown
};

// Update's thread only: how long nothing came from the THC, over an
// outage too. It is watched from the first connection on.
struct SilenceWatch {
    unsigned long connection = 0; // the last connection seen; 0 before the first
    DWORD lastLine = 0;           // GetTickCount of the last complete line (or an opening)
};

CareSettings settings = {};
LinkCare care = {};
SilenceWatch silence = {};

} // namespace

// An attempt's own copy of what it tries, freed by its thread.
struct CareAttempt {
    char port[portNameSize];
    unsigned long round;
};

namespace {

// Where attempts run: a thread pool of the plug-in's own, kept at one
// thread that waits between attempts, made when the host starts the plug-in
// with AutoConectar=1 and kept until unload, so that starting an attempt
// costs Update no thread. That thread runs no code of this module between
// attempts.
struct Attempts {
    PTP_POOL pool = nullptr;
    TP_CALLBACK_ENVIRON environment;
    HANDLE idle = nullptr; // manual-reset: set while no attempt is in flight
};
Attempts attempts;

} // namespace

static bool preparePool();

void loadLinkCareSettings()
{
    Settings read = currentSettings();
    settings.autoConnect = read.autoConnect;
    settings.silenceMs = read.silenceMs;
    LockHold hold(lockCare);
    snprintf(care.port, sizeof care.port, "%s", read.port.text);
}

void saveLinkCareSettings()
{
    char port[portNameSize];
    {
        LockHold hold(lockCare);
        memcpy(port, care.port, sizeof port);
    }
    if (settings.autoConnect && port[0])
        writeSettingText(portKey, port);
}

void linkCareHostStarted()
{
    LockHold hold(lockCare);
    care.hostStarted = 1;
    if (settings.autoConnect)
        preparePool();
}

// Asked by the link, under its lock, as it takes an attempt's port as
// connection number `connection`: kept only when the retrying it belongs to
// still goes on, which then ends.
static int keepAttempt(const CareAttempt &attempt, unsigned long connection)
{
    LockHold hold(lockCare);
    int keep = care.round == attempt.round && care.wanted && care.retrying;
    if (keep) {
        care.retrying = 0;
        care.connection = connection;
    }
    return keep;
}

// An attempt: one open of the port, away from Update, since on Windows
// opening a USB adapter can take tens of milliseconds. It runs on the pool's
// thread, and the pool holds this module while it runs, so that a host that
// unloads the plug-in meanwhile does not pull its code away.
static void CALLBACK attemptCallback(PTP_CALLBACK_INSTANCE, PVOID param)
{
    CareAttempt *attempt = static_cast<CareAttempt *>(param);
    HANDLE port = serialOpenPort(attempt->port, nullptr);
    if (port != INVALID_HANDLE_VALUE)
        serialAdopt(attempt->port, port, keepAttempt, *attempt);
    free(attempt);
    SetEvent(attempts.idle);
}

// Whether an attempt is still in flight. lockCare is held.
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

// Starts an attempt on the port; lockCare is held. What cannot be had
// (memory, a pool) leaves it to the next Update.
static void startAttempt()
{
    if (!preparePool())
        return;
    CareAttempt *attempt = static_cast<CareAttempt *>(malloc(sizeof(CareAttempt)));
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
    bool starting = false;
    {
        LockHold hold(lockCare);
        starting = care.hostStarted && !care.startTried;
    }
    // The operator may have connected from the window before the first
    // Update: that link is kept, not tried again. Asked before lockCare is
    // taken, which never comes before the link's.
    int connected = starting ? serialConnected() : 0;
    LockHold hold(lockCare);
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
}

// Ends the retrying and waits, for a bounded time, for an attempt in flight,
// so that the port is free for what comes next. Returns whether the link was
// wanted.
static bool endRetrying()
{
    HANDLE idle = nullptr;
    bool wasWanted = false;
    {
        LockHold hold(lockCare);
        care.round++;
        wasWanted = care.wanted;
        care.wanted = 0;
        care.retrying = 0;
        idle = attempts.idle;
    }
    if (idle)
        WaitForSingleObject(idle, attemptWaitMs);
    return wasWanted;
}

// Whether nothing has come from the THC for the SinDatos time, on this
// connection or, after an outage, since the last line of an earlier one.
// Watched from the first connection on; a new connection restarts the time
// unless the silence already shows, which then lasts until a line comes.
static bool silenceNow(const LinkFacts &link, bool shown)
{
    if (!settings.silenceMs || link.connectionCount == 0)
        return false;
    if (link.connectionCount != silence.connection) {
        silence.connection = link.connectionCount;
        if (!shown)
            silence.lastLine = link.openedAt;
    }
    return silenceDue(GetTickCount(), silence.lastLine, settings.silenceMs);
}

void linkCareAfterUpdate(SetDROFn setDro, const LinkFacts &link)
{
    // Without the keys the care has nothing to watch.
    if (!settings.autoConnect && !settings.silenceMs)
        return;
    bool zero = false;
    {
        LockHold hold(lockCare);
        // Closed by itself: the connection the care last saw open is the one
        // these facts tell of, and it is closed. Facts of an older one, taken
        // before an attempt or the operator opened a newer one, are not.
        if (settings.autoConnect && care.wanted && !care.retrying && !link.connected &&
            link.connectionCount == care.connection) {
            care.reason = link.lastDrop;
            care.retrying = 1;
            care.lastTry = GetTickCount(); // the next attempt about a second from now
        }
        bool silent = silenceNow(link, care.silent != 0);
        if (!silent) {
            care.silent = 0;
        } else if (!care.silent) {
            care.silent = 1;
            zero = true;
        }
    }
    // Once: the DRO must not keep showing the last voltage as if the arc
    // were steady, and the next line with a voltage sets it again.
    if (zero && setDro)
        setDro(droArcVoltage, 0.0);
}

// The silence shown ends in this Update's last step, which finds the line.
void linkCareLineCame() { silence.lastLine = GetTickCount(); }

bool linkCareOperatorConnects() { return endRetrying(); }

void linkCareConnected(const char *port, unsigned long connection)
{
    LockHold hold(lockCare);
    snprintf(care.port, sizeof care.port, "%s", port);
    care.connection = connection;
    if (settings.autoConnect)
        care.wanted = 1;
}

void linkCareConnectFailed(bool wasWanted)
{
    if (!settings.autoConnect || !wasWanted)
        return;
    LockHold hold(lockCare);
    if (care.wanted)
        return; // taken over again meanwhile
    care.wanted = 1;
    care.retrying = 1;
    care.lastTry = GetTickCount();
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

CareView linkCareView()
{
    CareView view;
    LockHold hold(lockCare);
    view.retrying = care.retrying;
    view.reason = care.reason;
    view.silent = care.silent;
    memcpy(view.port, care.port, sizeof view.port);
    return view;
}
