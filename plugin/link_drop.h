// Why the link closed by itself. No Win32: the window's texts and the link's
// care read it too.
#pragma once

enum LinkDrop {
    dropNone,
    dropShortWrite,  // the port took only part of a line: the device stopped reading
    dropWriteFailed, // a write failed: the port or its adapter went away
    dropReadFailed,  // a read failed
    dropPortFailed,  // the receive queue could not be queried (ClearCommError)
};
