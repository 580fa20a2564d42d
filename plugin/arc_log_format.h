// The cut log's rows: what the plug-in writes when the settings file names a
// log (ArcLog=<file>). Pure formatting, no Win32, so every byte is tested
// natively. Numbers use a full stop whatever the C runtime's locale.
#pragma once
#include "setting_table.h"

#include <cstddef>

// The settings file's key that names the log; the plug-in never writes it.
constexpr char arcLogKey[] = "ArcLog";

// The first row of each connection's block.
constexpr char arcLogHeader[] = "ms,time,volts,setpoint,velTHC,velProbe,velMinTHC,enableProbe,"
                                "enableArranca,enableTransfer,enableReturn,enableTHC\n";
// The third field of an event row, after a '#'.
constexpr char arcEventConnect[] = "connect";
constexpr char arcEventDisconnect[] = "disconnect"; // the operator or the host closed the link
constexpr char arcEventHangup[] = "hangup";         // the device or the port failed

// Room for one row of either kind, for the ISO time, and for the frame's part
// of a reading.
enum { arcRowSize = 320, arcTimeSize = 32, arcSentSize = 256 };

// The host's clock as the rows give it.
struct ClockTime {
    int year, month, day, hour, minute, second, millisecond;
};

// "2026-12-17T11:42:03.125": ISO 8601, local time, milliseconds.
void formatIsoTime(const ClockTime &t, char *buf, size_t size);

// The frame's part of a reading, the same for every reading of one Update:
// ",setpoint,velTHC,velProbe,velMinTHC" (the speeds as they went out) and the
// five enables. Returns the length, 0 when it did not fit.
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
