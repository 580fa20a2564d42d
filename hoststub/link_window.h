// The plug-in's link window as a host program finds it.
#pragma once
#include "window_controls.h"

#include <windows.h>

#include <string>

// The link window, or 0 while there is none.
HWND findLinkWindow();
// One of its controls: a button by its id, a control without one by its
// place in creation order. 0 when the window or the control is missing.
HWND linkControl(HWND linkWindow, LinkControl which);
std::string windowTextOf(HWND window);
