// The link window: choose a COM port, connect, watch what goes in and out.
// window.cpp owns the window and what it holds.
#pragma once
#include "host.h"
#include "window_controls.h"

// Shows the window, creating it on first use (Config, and Notify for our
// menu entry). `host` is the host's side, kept by exports.cpp for the
// module's life.
void showWindow(const HostLink &host);
// Destroys the link window from any thread (the host may stop or unload the
// plug-in from one that does not own it) and forgets it. When the window's
// thread does not answer in time, the destruction is left to that thread.
// With `unloading`, every window of ours that is still there, also one a
// busy stop left to its thread, and the class fall back to the default
// procedure, so nothing can reach this module's code once it is gone.
void closeLinkWindow(bool unloading);
