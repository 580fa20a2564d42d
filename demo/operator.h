// What the operator does in the plug-in's link window, done with the window
// messages that the clicks would produce.
#pragma once
#include "link_window.h"

#include <string>

// The ports the window's combo box lists, separated by blanks.
std::string listedPorts(HWND linkWindow);
// Picks `port` in the combo box. False, with the reason in *error, when the
// window has no combo box or the port is not listed.
bool choosePort(HWND linkWindow, const char *port, std::string *error);
// Presses "Conectar".
void pressConnect(HWND linkWindow);
// The window's status line ("OK - COM7", "Desconectado", an error text).
std::string linkStatus(HWND linkWindow);
