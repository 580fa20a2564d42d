#include "status_text.h"

#include "window_ids.h"

#include <cstdio>
#include <cstring>

void formatOpenError(unsigned long code, const char *port, char *buf, size_t size)
{
    switch (code) {
    case 2: // file not found
    case 3: // path not found
        snprintf(buf, size, textPortMissingFormat, port);
        break;
    case 5: // access denied
        snprintf(buf, size, textAccessDeniedFormat, port);
        break;
    case 32:  // sharing violation: another program holds the port
    case 170: // busy: the driver reports the port in use
        snprintf(buf, size, textPortBusyFormat, port);
        break;
    default:
        snprintf(buf, size, textOpenErrorFormat, port, code);
        break;
    }
}

void formatRxLine(const char *line, char *buf, size_t size)
{
    if (size == 0)
        return;
    snprintf(buf, size, "%s", line);
    size_t len = strlen(buf);
    if (len > 0 && buf[len - 1] == '\r')
        buf[len - 1] = '\0';
}

static const char *dropText(LinkDrop why)
{
    switch (why) {
    case dropShortWrite:
        return textDropShortWrite;
    case dropWriteFailed:
        return textDropWriteFailed;
    case dropReadFailed:
        return textDropReadFailed;
    case dropPortFailed:
        return textDropPortFailed;
    default:
        return nullptr;
    }
}

void formatReconnecting(const char *port, LinkDrop why, char *buf, size_t size)
{
    if (const char *reason = dropText(why))
        snprintf(buf, size, textReconnectingWhyFormat, port, reason);
    else
        snprintf(buf, size, textReconnectingFormat, port);
}

void formatSilent(const char *port, char *buf, size_t size)
{
    snprintf(buf, size, textSilentFormat, port);
}

void holdStatus(HeldStatus &held, const char *text, int connected, HeldKind kind)
{
    snprintf(held.text, sizeof held.text, "%s", text);
    held.connected = connected;
    held.kind = kind;
}

void releaseStatus(HeldStatus &held) { held.text[0] = '\0'; }

void settleHeld(HeldStatus &held, int connected)
{
    if (held.text[0] && held.connected != connected)
        releaseStatus(held);
}

// Appends one part of the line, after "; " when another came before it.
static void addPart(char *buf, size_t size, const char *part)
{
    size_t used = strlen(buf);
    if (!part[0] || used + 1 >= size)
        return;
    snprintf(buf + used, size - used, "%s%s", used ? textStatusJoin : "", part);
}

void composeStatus(const StatusFacts &f, char *buf, size_t size)
{
    if (size == 0)
        return;
    buf[0] = '\0';
    const LinkFacts &link = *f.link;
    char part[statusTextSize];
    if (f.held->text[0] && !(f.held->kind == heldDrop && f.retrying))
        addPart(buf, size, f.held->text);
    if (f.retrying) {
        formatReconnecting(f.carePort, f.careReason, part, sizeof part);
        addPart(buf, size, part);
    } else if (f.silent && link.connected) {
        formatSilent(link.comPort, part, sizeof part);
        addPart(buf, size, part);
    }
    if (f.warning[0] && link.connected) {
        snprintf(part, sizeof part, textWarningFormat, f.warning);
        addPart(buf, size, part);
    }
    if (f.arcLogStopped) {
        snprintf(part, sizeof part, textArcLogStoppedFormat, f.arcLogStopped);
        addPart(buf, size, part);
    }
    if (buf[0])
        return;
    if (link.connected)
        snprintf(buf, size, textConnectedFormat, link.comPort);
    else
        snprintf(buf, size, "%s", textDisconnected);
}
