#include "link_care.h"

#include "bounds.h"
#include "interface_map.h"
#include "link_care_rules.h"
#include "serial.h"
#include "settings.h"

#include <windows.h>

#include <cstdio>

namespace {

// Set by SetProName, Update's thread and the window's (Conectar,
// Desconectar); the flags the threads share are interlocked.
struct LinkCare {
    int autoConnect = 0;             // AutoConectar=1 was read
    char port[portNameSize] = "";    // the port to open: Puerto, then the last one connected to
    unsigned long silenceMs = 0;     // SinDatos in ms; 0: off
    int hostStarted = 0;             // PostInitControl came
    int startTried = 0;              // the port was opened (or tried) at start
    volatile LONG wanted = 0;        // the link should be open: kept so by retrying
    volatile LONG retrying = 0;      // the link closed by itself and is being tried again
    volatile LONG reason = dropNone; // why it closed, for the status line
    DWORD lastTry = 0;               // GetTickCount of the last attempt
    unsigned long connection = 0;    // the connection the silence is measured on
    DWORD lastLine = 0;              // GetTickCount of its last complete line (or its opening)
    volatile LONG silent = 0;        // the THC's silence is being shown
};

LinkCare care = {};

const char keyAutoConnect[] = "AutoConectar";
const char keyPort[] = "Puerto";
const char keySilence[] = "SinDatos";

} // namespace

void loadLinkCareSettings()
{
    char text[iniValueSize];
    readSettingText(keyAutoConnect, text, sizeof text);
    care.autoConnect = parseAutoConnect(text);
    readSettingText(keyPort, text, sizeof text);
    parseComPort(text, care.port, sizeof care.port);
    readSettingText(keySilence, text, sizeof text);
    care.silenceMs = parseSilenceMs(text);
}

void saveLinkCareSettings()
{
    if (care.autoConnect && care.port[0])
        writeSettingText(keyPort, care.port);
}

void linkCareHostStarted() { care.hostStarted = 1; }

// One attempt on the remembered port; it ends the retrying when it opens.
static void tryOpen()
{
    care.lastTry = GetTickCount();
    if (!serialOpen(care.port))
        return;
    // Desconectar pressed while the port was opening: it is not kept.
    if (!InterlockedCompareExchange(&care.wanted, 0, 0)) {
        serialClose();
        return;
    }
    InterlockedExchange(&care.retrying, 0);
    InterlockedExchange(&care.reason, dropNone);
}

void linkCareBeforeUpdate()
{
    if (!care.autoConnect || !care.hostStarted)
        return;
    if (!care.startTried) {
        care.startTried = 1;
        if (!care.port[0])
            return;
        InterlockedExchange(&care.wanted, 1);
        InterlockedExchange(&care.retrying, 1); // until it opens
        tryOpen();
        return;
    }
    if (care.retrying && reconnectDue(GetTickCount(), care.lastTry))
        tryOpen();
}

// The silence of the THC on the current connection; its line resets it.
static void watchSilence(const HostLink &host, const LinkFacts &link)
{
    if (!care.silenceMs || !link.connected) {
        InterlockedExchange(&care.silent, 0);
        return;
    }
    if (link.connectionCount != care.connection) {
        care.connection = link.connectionCount;
        care.lastLine = link.openedAt;
        InterlockedExchange(&care.silent, 0);
    }
    if (care.silent || !silenceDue(GetTickCount(), care.lastLine, care.silenceMs))
        return;
    // Once: the DRO must not keep showing the last voltage as if the arc
    // were steady, and the next line with a voltage sets it again.
    InterlockedExchange(&care.silent, 1);
    if (host.SetDRO)
        host.SetDRO(droArcVoltage, 0.0);
}

void linkCareAfterUpdate(const HostLink &host)
{
    // Without the keys the care has nothing to watch: no look at the link.
    if (!care.autoConnect && !care.silenceMs)
        return;
    LinkFacts link = serialFacts();
    if (care.autoConnect && care.wanted && !link.connected && !care.retrying) {
        InterlockedExchange(&care.reason, link.lastDrop);
        InterlockedExchange(&care.retrying, 1);
        care.lastTry = GetTickCount(); // the next attempt about a second from now
    }
    watchSilence(host, link);
}

void linkCareLineCame()
{
    care.lastLine = GetTickCount();
    InterlockedExchange(&care.silent, 0);
}

void linkCareConnected(const char *port)
{
    snprintf(care.port, sizeof care.port, "%s", port);
    if (!care.autoConnect)
        return;
    InterlockedExchange(&care.retrying, 0);
    InterlockedExchange(&care.reason, dropNone);
    InterlockedExchange(&care.wanted, 1);
}

void linkCareDisconnecting()
{
    InterlockedExchange(&care.wanted, 0);
    InterlockedExchange(&care.retrying, 0);
}

bool linkCareStatus(char *buf, size_t size)
{
    if (InterlockedCompareExchange(&care.retrying, 0, 0)) {
        formatReconnecting(care.port, static_cast<LinkDrop>(care.reason), buf, size);
        return true;
    }
    if (InterlockedCompareExchange(&care.silent, 0, 0) && serialConnected()) {
        formatSilent(serialFacts().comPort, buf, size);
        return true;
    }
    return false;
}
