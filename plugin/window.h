// The link window: choose a COM port, connect, watch what goes in and out.
#pragma once
#include "window_ids.h"

#include <windows.h>

extern HWND hWnd;       // the window; 0 while none exists
extern HWND hCombo;     // port list
extern HWND hStatusLbl; // status line
extern HWND hTxView;    // parameters sent, readable
extern HWND hRxView;    // last line received
extern HFONT hFont;     // font of the two views

void showWindow();
LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void updateDisp();
void doConnect();
void doDisconnect();
// Destroys the link window from any thread (the host may stop or unload the
// plug-in from one that does not own it) and forgets it. When the window's
// thread does not answer in time, the destruction is left to that thread;
// with `unloading`, nothing of this module's code stays reachable from it.
void closeLinkWindow(bool unloading);
