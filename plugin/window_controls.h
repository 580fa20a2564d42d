// The link window: its class, the menu entry that opens it, and its controls
// with their ids, texts, places and kinds, shared by the plug-in and by the
// programs that drive the window (tests, demo, benchmark, installer). The
// status line's texts are status_text.h's. No Win32 here: window.cpp turns
// each kind into a class and styles.
#pragma once

constexpr char linkWindowClass[] = "THCPluginV5";
// The host's menu that gets the plug-in's entry, and that entry, which opens
// the link window; the installer names them too.
constexpr char hostPluginMenu[] = "PlugIn Control";
constexpr char linkMenuEntry[] = "THC Doranix V5";
constexpr char linkWindowTitle[] = "THC-Kuv V5 Plugin";
enum { linkWindowWidth = 440, linkWindowHeight = 260 };

// Ids of the buttons; the other controls have id 0.
enum {
    idConnect = 101,
    idDisconnect = 102,
    idConnectAndClose = 103,
    idDisconnectBelow = 104,
    idResetValues = 105,
};

// The controls in creation order; the names index linkControls.
enum LinkControl {
    ctlPortLabel,
    ctlPortList,
    ctlConnect,
    ctlDisconnect,
    ctlStatus,
    ctlTxLabel,
    ctlTxView,
    ctlRxLabel,
    ctlRxView,
    ctlConnectAndClose,
    ctlDisconnectBelow,
    ctlResetValues, // after the window's first eleven: shown while it has something to set
    linkControlCount
};

enum LinkControlKind {
    kindLabel,    // static text
    kindStatus,   // static text of several lines, shown as it stands (no & accelerators)
    kindPortList, // drop-down list, unsorted, with a scroll bar
    kindButton,   // push button
    kindView,     // read-only single-line edit with a border, in the views' font
    kindOffer,    // push button, hidden until it has something to do
};

// The button that sets each value the THC cannot mean back to the plug-in's
// default; the installer names it too, for a shop whose kept profile holds such values.
constexpr char textResetValuesButton[] = "Restablecer valores";

struct LinkControlRow {
    LinkControlKind kind;
    const char *text;
    int x, y, w, h; // h of the port list: its dropped-down height
    int id;
};

// The status line has room for three lines of the labels' font (16 px):
// everything it may have to say at once shows whole. The controls below it
// sit that much lower than they would under a one-line label.
enum { statusLineHeight = 16, statusLines = 3 };
enum { statusHeight = statusLineHeight * statusLines, belowStatus = statusHeight - 20 };

constexpr LinkControlRow linkControls[linkControlCount] = {
    {kindLabel, "Puerto COM:", 10, 10, 100, 20, 0},
    {kindPortList, "", 120, 10, 120, 200, 0},
    {kindButton, "Conectar", 250, 10, 80, 24, idConnect},
    {kindButton, "Desconectar", 335, 10, 80, 24, idDisconnect},
    {kindStatus, "Desconectado", 10, 45, 400, statusHeight, 0},
    {kindLabel, "TX (enviado al THC):", 10, 75 + belowStatus, 400, 16, 0},
    {kindView, "", 10, 93 + belowStatus, 400, 20, 0},
    {kindLabel, "RX (recibido del THC):", 10, 121 + belowStatus, 400, 16, 0},
    {kindView, "", 10, 139 + belowStatus, 400, 20, 0},
    {kindButton, "Conectar y Cerrar", 10, 169 + belowStatus, 120, 24, idConnectAndClose},
    {kindButton, "Desconectar", 140, 169 + belowStatus, 100, 24, idDisconnectBelow},
    {kindOffer, textResetValuesButton, 250, 169 + belowStatus, 165, 24, idResetValues},
};

// The views' font.
constexpr char viewFontFace[] = "Consolas";
enum { viewFontHeight = 14 };

// The views' text while no link is open.
constexpr char textNoLink[] = "(sin conexion)";
