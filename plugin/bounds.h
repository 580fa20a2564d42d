// Sizes of the plug-in's fixed text buffers and bounds on its work; every
// buffer is sized from these names.
#pragma once

// Longest telemetry line, without its line feed. A 255th byte without a line
// feed means the stream is out of step: gathering starts over.
enum { maxLineLen = 254 };
// A gathered or copied line and its terminator, with room to spare.
enum { lineBufSize = 256 };
static_assert(lineBufSize >= maxLineLen + 1, "a whole line and its terminator fit");
// The last line received, kept for the window.
enum { telemetryBufSize = 512 };

// Most bytes one Update takes from the receive queue, so a chatty device
// cannot hold the host for long while the shown voltage stays current.
enum { maxBytesPerUpdate = 512 };

// Port names ("COM256" fits), the "\\.\" device path built from one, and the
// highest COM number probed for the port list.
enum { portNameSize = 16, devicePathSize = 32, maxPortNumber = 256 };
// A port list entry as a connect fetches it; a longer one is refused.
enum { listEntrySize = 32 };
// The window's status line.
enum { statusTextSize = 64 };

// The settings file: its path (the system's path limit), a value as read and
// a number as written.
enum { iniPathSize = 260, iniValueSize = 64, iniNumberSize = 32 };

// The cut log: its path, the rows one Update may gather (far more than the
// lines maxBytesPerUpdate can bring), and the size at which the file is
// renamed to "<file>.1" and a new one begun.
enum { arcLogPathSize = 260, arcLogBufferSize = 32768 };
// Gathered rows are written when this many wait, or this long after the
// last write; the buffer holds far more than one Update can add on top.
enum { arcLogWriteBytes = 8192, arcLogWriteMs = 1000 };
constexpr unsigned long arcLogMaxBytes = 10ul * 1024 * 1024;
