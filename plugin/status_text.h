// Status texts of the link window: open failures, the received line, and the
// status line itself, which is one function of the facts, so that which text
// wins is decided in one place.
#pragma once
#include "bounds.h"
#include "link_facts.h"

#include <cstddef>

// The text for a port that failed to open with the given last-error code.
void formatOpenError(unsigned long code, const char *port, char *buf, size_t size);

// A received line as the RX view shows it: a trailing carriage return dropped.
void formatRxLine(const char *line, char *buf, size_t size);

// "Reconectando COM3 (no acepta datos)", or without brackets when the link
// never opened (dropNone).
void formatReconnecting(const char *port, LinkDrop why, char *buf, size_t size);
// "Sin datos del THC (COM3)".
void formatSilent(const char *port, char *buf, size_t size);

enum HeldKind {
    heldAnswer, // why the operator's last action did nothing, or a setting that cannot be used
    heldDrop,   // why the link closed by itself; the care's retrying tells it too
};

// A message of the status line that a refresh must not drop: it stands until
// the operator presses a button (releaseStatus) or the link state changes
// from `connected`. text is empty while none is held.
struct HeldStatus {
    char text[statusTextSize] = "";
    int connected = 0; // the link state it was shown under
    HeldKind kind = heldAnswer;
};

void holdStatus(HeldStatus &held, const char *text, int connected, HeldKind kind = heldAnswer);
void releaseStatus(HeldStatus &held);
// Drops a held message whose link state passed.
void settleHeld(HeldStatus &held, int connected);

// Everything the status line may tell, as it stands at one refresh.
struct StatusFacts {
    const LinkFacts *link;           // the link
    const HeldStatus *held;          // settled for this link state; may hold nothing
    int retrying = 0;                // the link's care tries the port again
    const char *carePort = "";       // ... this one
    LinkDrop careReason = dropNone;  // ... since the link closed for this reason
    int silent = 0;                  // the THC has sent no line for the SinDatos time
    const char *warning = "";        // a value sent that the THC cannot mean ("IHS 5500 mm")
    unsigned long arcLogStopped = 0; // the cut log stopped with this system code; 0: it did not
};

// The status line: every fact that has something to say, most urgent first
// (a held message, the care's retrying or a silent THC, a warning on what is
// sent, a stopped cut log), joined by "; "; with none of them, the link's
// state ("OK - COM3", "Desconectado"). A held drop reason gives way to the
// retrying, which carries the same reason.
void composeStatus(const StatusFacts &facts, char *buf, size_t size);
