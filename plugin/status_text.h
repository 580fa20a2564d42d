// The link window's status line: its texts and every decision of what it
// says, from the facts the window gathers at each refresh. No Win32: how
// much fits the label comes in as a function, so all of it is tested natively.
#pragma once
#include "bounds.h"
#include "link_facts.h"
#include "setting_table.h"

#include <cstddef>

// The link's plain state, shown when nothing else has something to say.
constexpr char textDisconnected[] = "Desconectado";
constexpr char textConnectedFormat[] = "OK - %s"; // the port
// Answers to the operator's Conectar.
constexpr char textChoosePort[] = "Selecciona un puerto";
constexpr char textPortMissingFormat[] = "Error: %s no existe";
constexpr char textAccessDeniedFormat[] = "Error: %s acceso denegado";
constexpr char textPortBusyFormat[] = "Error: %s ya esta en uso";
constexpr char textOpenErrorFormat[] = "Error al abrir %s (codigo %lu)"; // port, code
// A port that opened but refused a line setting: the step, then its code.
constexpr char textGetStateFormat[] = "Error: %s no da su configuracion (codigo %lu)";
constexpr char textSetStateFormat[] = "Error: %s no acepta el formato de linea (codigo %lu)";
constexpr char textSetTimeoutsFormat[] = "Error: %s no acepta tiempos de espera (codigo %lu)";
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
// A key of the settings file that cannot be used: the key, its value.
constexpr char textBadSettingFormat[] = "%s no valido: %s";
// After one of several such keys said in turn: which one of how many.
constexpr char textInTurnFormat[] = " (%d de %d)";
// The values the operator set back to their defaults with the window's button.
constexpr char textResetFormat[] = "Restablecido: %s"; // "Start delay 0.5 s, IHS 7 mm"
// Between the parts of a status line that has several things to say.
constexpr char textStatusJoin[] = "; ";
// Ends a value shown shorter than it is.
constexpr char textCut[] = "...";

// When the unusable keys do not all fit beside the rest, each is said in
// turn for this many of the window's refresh ticks; what the reset button
// set back is said for the second number of them.
enum { statusTurnTicks = 30, statusResetTicks = 50 };

// The text for a port that failed to open at `failure`'s step.
void formatOpenError(const OpenFailure &failure, const char *port, char *buf, size_t size);

// A received line as the RX view shows it: a trailing carriage return dropped.
void formatRxLine(const char *line, char *buf, size_t size);

// "Reconectando COM3 (no acepta datos)", or without brackets when the link
// never opened (dropNone).
void formatReconnecting(const char *port, LinkDrop why, char *buf, size_t size);
// "Sin datos del THC (COM3)".
void formatSilent(const char *port, char *buf, size_t size);

enum HeldKind {
    heldNone,
    heldAnswer,   // why the operator's last action did nothing
    heldDrop,     // why the link closed by itself; the care's retrying tells it too
    heldProblems, // keys of the settings file that cannot be used
};

// What the status line keeps from one refresh to the next: a held message
// stands until the operator presses a button (statusOperatorActs); an answer
// or a drop also ends when the link state changes from the one it was shown
// under. The window keeps one for its life and beyond: a drop is told once.
struct StatusMemory {
    HeldKind held = heldNone;
    char text[statusTextSize] = "";  // an answer's or a drop's
    int connected = 0;               // the link state an answer or a drop was shown under
    SettingProblems problems;        // heldProblems
    unsigned long arcLogStopped = 0; // the cut log stopped with this system code; 0: it did not
    unsigned long dropSeen = 0;      // the connection whose drop was told
    char reset[statusLineSize] = ""; // what the reset button set back, while it is said
    unsigned long resetAt = 0;       // the refresh tick it was pressed at
};

// Everything the status line may tell, as it stands at one refresh.
struct StatusFacts {
    LinkFacts link;                            // the link
    int retrying = 0;                          // the link's care tries the port again
    const char *carePort = "";                 // ... this one
    LinkDrop careReason = dropNone;            // ... since the link closed for this reason
    int silent = 0;                            // the THC has sent no line for the SinDatos time
    const char *warning = "";                  // the first value sent that the THC cannot mean
    const SettingProblems *problems = nullptr; // unusable keys read since the last refresh
    unsigned long arcLogStopped = 0; // the cut log stopped since the last refresh (its code)
    unsigned long ticks = 0;         // the window's refresh ticks so far
    // Whether `text` shows whole in the status label; null: any text does.
    bool (*fits)(const char *text, void *context) = nullptr;
    void *fitsContext = nullptr;
};

// The operator answered with a button: every held message goes.
void statusOperatorActs(StatusMemory &memory);
// Why the operator's action did nothing ("Selecciona un puerto", a failed
// open), under the link state it leaves.
void statusAnswer(StatusMemory &memory, const char *text, int connected);

// The operator's reset button set these values back to their defaults
// (formatResets), at the window's refresh tick `ticks`: said first, for
// statusResetTicks.
void statusValuesReset(StatusMemory &memory, const char *what, unsigned long ticks);

// The status line: every fact that has something to say, most urgent first
// (a held message, the care's retrying or a silent THC, a warning on what is
// sent while connected, a stopped cut log), joined by "; "; with none of
// them, the link's state ("OK - COM3", "Desconectado"). The facts' news (a
// drop, problems, a stopped log) go into `memory` first. When the line does
// not fit, values from the settings file are shown shorter, and the unusable
// keys one at a time, in turn.
void composeStatus(StatusMemory &memory, const StatusFacts &facts, char *buf, size_t size);
