// The cut log's rows: what the plug-in writes when the settings file names a
// log (ArcLog=<file>). Pure formatting, no Win32, so every byte is tested
// natively. Numbers use a full stop whatever the C runtime's locale.
#pragma once
#include "bounds.h"
#include "setting_table.h"

#include <cstddef>

// The columns of a reading in row order, one list for the header and the
// rows (as frameFields is for the frame): the header's name, what fills the
// column, and the setting it shows (as sent in the frame). A reading fills
// its first three itself; the rest, the frame's part, is made once per
// Update from the settings sent.
#define THC_ARC_COLUMNS(X)                                            \
    X(ms, columnMs, nullptr, nullptr)                                 \
    X(time, columnTime, nullptr, nullptr)                             \
    X(volts, columnVolts, nullptr, nullptr)                           \
    X(setpoint, columnWhole, &Settings::cfgVSetpoint, nullptr)        \
    X(velTHC, columnSpeed, &Settings::cfgVelTHC, nullptr)             \
    X(velProbe, columnSpeed, &Settings::cfgVelProbe, nullptr)         \
    X(velMinTHC, columnSpeed, &Settings::cfgVelMinTHC, nullptr)       \
    X(enableProbe, columnFlag, nullptr, &Settings::enableProbe)       \
    X(enableArranca, columnFlag, nullptr, &Settings::enableArranca)   \
    X(enableTransfer, columnFlag, nullptr, &Settings::enableTransfer) \
    X(enableReturn, columnFlag, nullptr, &Settings::enableReturn)     \
    X(enableTHC, columnFlag, nullptr, &Settings::enableTHC)

enum ArcColumnKind {
    columnMs,    // ms since the connection opened
    columnTime,  // the Update's time
    columnVolts, // the reading
    columnWhole, // a setting the frame carries as a whole number: that number
    columnSpeed, // a speed as it went out (speedSent): 0 % to 100 %
    columnFlag,  // an enable flag
};

// The columns' names, each after a comma; the header drops the first comma.
#define THC_ARC_COLUMN_NAME(name, kind, number, flag) "," #name
constexpr char arcColumnNames[] = THC_ARC_COLUMNS(THC_ARC_COLUMN_NAME) "\n";
#undef THC_ARC_COLUMN_NAME
// The first row of each connection's block.
constexpr const char *arcLogHeader = arcColumnNames + 1;
// The third field of an event row, after a '#'.
constexpr char arcEventConnect[] = "connect";
constexpr char arcEventDisconnect[] = "disconnect"; // the operator or the host closed the link
constexpr char arcEventHangup[] = "hangup";         // the device or the port failed
constexpr char arcEventWarning[] = "warning";       // a value sent that the THC cannot mean
constexpr char arcEventReset[] =
    "reset"; // a value set back to the plug-in's default from the window

// The host's clock as the rows give it.
struct ClockTime {
    int year, month, day, hour, minute, second, millisecond;
};

// "2026-12-17T11:42:03.125": ISO 8601, local time, milliseconds.
void formatIsoTime(const ClockTime &t, char *buf, size_t size);

// The frame's part of a reading, the same for every reading of one Update:
// ",setpoint,velTHC,velProbe,velMinTHC" as they went out (the setpoint as the
// whole number sent, the speeds within 0 % to 100 %) and the five enables.
// Returns the length, 0 when it did not fit.
int formatArcSent(const Settings &sent, char *buf, size_t size);
// A reading: ms since the connection opened, the time (formatIsoTime), the
// voltage, then the frame's part. Returns the length, 0 when it did not fit.
int formatArcReading(unsigned long ms, const char *time, double volts, const char *sent, char *buf,
                     size_t size);
// An event row: "ms,time,#event" and, when `detail` is not empty, a blank and
// the detail (the port's name). Returns the length, 0 when it did not fit.
int formatArcEvent(unsigned long ms, const char *time, const char *event, const char *detail,
                   char *buf, size_t size);

// The log file's path: `name` as it is when absolute ("C:\...", "\\server\..."
// or "\..."), else joined to the host's folder. 0 when it does not fit.
int resolveArcLogPath(const char *hostFolder, const char *name, char *out, size_t size);
