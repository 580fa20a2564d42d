// The link window: choose a COM port, connect, watch what goes in and out.
#pragma once
#include <windows.h>

extern HWND hWnd;       // the window; 0 while none exists
extern HWND hCombo;     // port list
extern HWND hStatusLbl; // status line
extern HWND hTxView;    // parameters sent, readable
extern HWND hRxView;    // last line received
extern HFONT hFont;     // font of the two views

// Control ids of the buttons.
enum {
    idConnect = 101,
    idDisconnect = 102,
    idConnectAndClose = 103,
    idDisconnect2 = 104,
};

extern const char windowClassName[]; // "THCPluginV5"

void showWindow();
LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void updateDisp();
void doConnect();
void doDisconnect();
