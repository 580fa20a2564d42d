// The link window: choose a COM port, connect, watch what goes in and out.
#pragma once
#include "status_text.h"
#include "window_ids.h"

#include <windows.h>

// The window and what it holds. All of it is 0 while no window exists.
struct LinkWindow {
    HWND hWnd;             // the window
    HWND hCombo;           // port list
    HWND hStatusLbl;       // status line
    HWND hTxView;          // parameters sent, readable
    HWND hRxView;          // last line received
    HFONT hFont;           // font of the two views
    HeldStatus heldStatus; // why the last connect did nothing, while it stands
};

extern LinkWindow linkWindow;

void showWindow();
LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void updateDisp();
void doConnect();
void doDisconnect();
// Destroys the link window from any thread (the host may stop or unload the
// plug-in from one that does not own it) and forgets it. When the window's
// thread does not answer in time, the destruction is left to that thread.
// With `unloading`, every window of ours that is still there, also one a
// busy stop left to its thread, and the class fall back to the default
// procedure, so nothing can reach this module's code once it is gone.
void closeLinkWindow(bool unloading);
