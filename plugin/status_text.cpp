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

void holdStatus(HeldStatus &held, const char *text, int connected)
{
    snprintf(held.text, sizeof held.text, "%s", text);
    held.connected = connected;
}

void releaseStatus(HeldStatus &held) { held.text[0] = '\0'; }

void refreshStatus(HeldStatus &held, int connected, const char *port, char *buf, size_t size)
{
    if (held.text[0] && held.connected != connected)
        releaseStatus(held);
    if (held.text[0])
        snprintf(buf, size, "%s", held.text);
    else if (connected)
        snprintf(buf, size, textConnectedFormat, port);
    else
        snprintf(buf, size, "%s", textDisconnected);
}
