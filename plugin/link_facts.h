// What the rest of the plug-in knows of the serial link, as serial.cpp hands
// it out, and why a link closed by itself. No Win32: the status line's rules,
// the link's care and the cut log read it, and native tests build it.
#pragma once
#include "bounds.h"

#include <cstdint>

enum LinkDrop {
    dropNone,
    dropShortWrite,  // the port took only part of a line: the device stopped reading
    dropWriteFailed, // a write failed: the port or its adapter went away
    dropReadFailed,  // a read failed
    dropPortFailed,  // the receive queue could not be queried (ClearCommError)
};

// The step at which a port did not open, and the system's code for it: the
// port itself (CreateFile), or one of the line settings it refused.
enum OpenStep {
    openCreate,      // CreateFile: no such port, in use, denied...
    openGetState,    // GetCommState
    openSetState,    // SetCommState: the line format
    openSetTimeouts, // SetCommTimeouts
};
struct OpenFailure {
    OpenStep step = openCreate;
    unsigned long code = 0;
};

// The link as it stood when asked. The link itself, and all that a
// connection carries, is serial.cpp's own.
struct LinkFacts {
    int connected = 0;                 // a port is open
    char comPort[portNameSize] = "";   // the port last asked for, such as "COM3"
    unsigned long connectionCount = 0; // connections opened so far; names the current one
    std::uint32_t openedAt = 0;        // tick count (ms) when the current one opened
    // Why the last one closed by itself, until the next opens: with
    // connectionCount it tells a drop not seen before.
    LinkDrop lastDrop = dropNone;
};
