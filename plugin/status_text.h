// Status texts of the link window: open failures, the received line, and what
// the status line shows on each refresh.
#pragma once
#include "bounds.h"

#include <cstddef>

// The text for a port that failed to open with the given last-error code.
void formatOpenError(unsigned long code, const char *port, char *buf, size_t size);

// A received line as the RX view shows it: a trailing carriage return dropped.
void formatRxLine(const char *line, char *buf, size_t size);

// A message of the status line that a refresh must not overwrite: why a
// connect did nothing ("Selecciona un puerto", an open failure). text is
// empty while none is held.
struct HeldStatus {
    char text[statusTextSize] = "";
    int connected = 0; // the link state it was shown under
};

// Shows `text` until the operator presses a button (releaseStatus) or the
// link state changes from `connected`.
void holdStatus(HeldStatus &held, const char *text, int connected);
void releaseStatus(HeldStatus &held);

// The status line of a refresh: the held message while it lasts, else
// "OK - port" or "Desconectado". Drops a held message whose link state passed.
void refreshStatus(HeldStatus &held, int connected, const char *port, char *buf, size_t size);
