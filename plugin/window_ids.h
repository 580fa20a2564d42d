// The link window's class, its controls and its texts, shared by the plug-in
// and by the programs that drive the window (tests, demo, benchmark). No
// Win32 here: window.cpp turns each kind into a class and styles.
#pragma once

constexpr char linkWindowClass[] = "THCPluginV5";
constexpr char linkWindowTitle[] = "THC-Kuv V5 Plugin";
enum { linkWindowWidth = 440, linkWindowHeight = 260 };

// Ids of the buttons; the other controls have id 0.
enum {
    idConnect = 101,
    idDisconnect = 102,
    idConnectAndClose = 103,
    idDisconnect2 = 104,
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
    ctlDisconnect2,
    linkControlCount
};

enum LinkControlKind {
    kindLabel,    // static text
    kindPortList, // drop-down list, unsorted, with a scroll bar
    kindButton,   // push button
    kindView,     // read-only single-line edit with a border, in the views' font
};

struct LinkControlRow {
    LinkControlKind kind;
    const char *text;
    int x, y, w, h; // h of the port list: its dropped-down height
    int id;
};

constexpr LinkControlRow linkControls[linkControlCount] = {
    {kindLabel, "Puerto COM:", 10, 10, 100, 20, 0},
    {kindPortList, "", 120, 10, 120, 200, 0},
    {kindButton, "Conectar", 250, 10, 80, 24, idConnect},
    {kindButton, "Desconectar", 335, 10, 80, 24, idDisconnect},
    {kindLabel, "Desconectado", 10, 45, 400, 20, 0},
    {kindLabel, "TX (enviado al THC):", 10, 75, 400, 16, 0},
    {kindView, "", 10, 93, 400, 20, 0},
    {kindLabel, "RX (recibido del THC):", 10, 121, 400, 16, 0},
    {kindView, "", 10, 139, 400, 20, 0},
    {kindButton, "Conectar y Cerrar", 10, 169, 120, 24, idConnectAndClose},
    {kindButton, "Desconectar", 140, 169, 100, 24, idDisconnect2},
};

// The views' font.
constexpr char viewFontFace[] = "Consolas";
enum { viewFontHeight = 14 };

// Texts of the status line and the views.
constexpr char textDisconnected[] = "Desconectado";
constexpr char textConnectedFormat[] = "OK - %s"; // the port
constexpr char textChoosePort[] = "Selecciona un puerto";
constexpr char textNoLink[] = "(sin conexion)";
constexpr char textPortMissingFormat[] = "Error: %s no existe";
constexpr char textAccessDeniedFormat[] = "Error: %s acceso denegado";
constexpr char textPortBusyFormat[] = "Error: %s ya esta en uso";
constexpr char textOpenErrorFormat[] = "Error al abrir %s (codigo %lu)"; // port, code
// The port took only part of a line: the device or its adapter stopped reading.
constexpr char textWriteStalledFormat[] = "Error: %s no acepta datos";
// The cut log could not be opened or written (a system error code); the link goes on.
constexpr char textArcLogStoppedFormat[] = "Registro de arco detenido (codigo %lu)";
// The link's care (AutoConectar): a lost link being tried again, with the
// reason it closed in brackets when there is one.
constexpr char textReconnectingFormat[] = "Reconectando %s";         // the port
constexpr char textReconnectingWhyFormat[] = "Reconectando %s (%s)"; // the port, the reason
constexpr char textDropShortWrite[] = "no acepta datos";
constexpr char textDropWriteFailed[] = "fallo al escribir";
constexpr char textDropReadFailed[] = "fallo al leer";
constexpr char textDropPortFailed[] = "puerto perdido";
// SinDatos: no complete line from the THC for that long.
constexpr char textSilentFormat[] = "Sin datos del THC (%s)"; // the port
// A value sent that the THC cannot mean ("IHS 5500 mm"); the frame still goes out.
constexpr char textWarningFormat[] = "Aviso: %s";
// Keys of the settings file that could not be used, said once at start.
constexpr char textBadSettingFormat[] = "%s no valido: %s"; // the key, its value
// Between the parts of a status line that has several things to say.
constexpr char textStatusJoin[] = "; ";
