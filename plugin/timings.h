// Every time the plug-in keeps, in milliseconds, each with why it is what it
// is. No Win32: the rules that use them are tested natively.
#pragma once

enum {
    // A lost link is tried again this often (AutoConectar), until it opens or
    // the operator presses Desconectar: an adapter that resets is back within
    // a second or two, and a try costs Update nothing (it runs on the care's
    // own thread).
    reconnectEveryMs = 1000,
    // How long the operator's Conectar or Desconectar, or the plug-in's stop,
    // waits for an attempt in flight to end. An open of a port that is there
    // takes milliseconds, even on a USB adapter; one that has not ended by
    // then is left to end by itself, and what it opens is not kept.
    attemptWaitMs = 3000,
    // The link window's refresh: fast enough that a voltage reads as live,
    // slow enough to cost the host's message loop nothing.
    windowRefreshMs = 100,
    // How long a thread other than the window's waits for that thread to
    // destroy the window. Under Wine without a window manager, destroying a
    // shown window alone takes about 2 s.
    windowDestroyWaitMs = 5000,
    // The longest a write to the port may take, whatever its length: every
    // write runs inside the host's Update. A port that works takes the bytes
    // into its driver's queue at once; one that has not taken them by then
    // has a queue that is full, a device that stopped reading.
    portWriteTimeoutMs = 50,
    // The cut log's gathered rows go to disk at least this often, so a crash
    // loses at most a second of them, and an Update seldom pays for a write.
    arcLogWriteMs = 1000,
};
