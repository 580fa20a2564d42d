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
// One message of the window's status line, and the whole line, which may
// join several: more than its label shows, so that a line too long to show
// is told by measuring it, not cut unseen.
enum { statusTextSize = 64, statusLineSize = 320 };
// A menu bar item's text as the menu search fetches it; longer ones are not ours.
enum { menuTextSize = 64 };

// Texts for the device: the parameter frame (its longest form is 188 bytes,
// so it is never cut), one configuration line, and the frame as the window
// shows it (its longest form is 126 characters, so it is never cut either).
enum { frameBufSize = 256, cfgLineBufSize = 128, readableBufSize = 128 };

// The settings file: its path (the system's path limit), a value as read and
// a number as written.
enum { iniPathSize = 260, iniValueSize = 64, iniNumberSize = 32 };
// Digits handed to the C runtime's number reader at once; a longer run is
// cut. Far more than a double can tell apart.
enum { numberTextSize = 512 };
// A whole number as decimal digits: the 20 of the largest 64-bit value and
// the terminator, with room to spare; one flag with its comma.
enum { digitsSize = 24, flagTextSize = 16 };
// A number from the environment (a test's smaller cut log size).
enum { envNumberSize = 24 };

// The cut log: its path, the rows one Update may gather (far more than the
// lines maxBytesPerUpdate can bring), and the size at which the file is
// renamed to "<file>.1" and a new one begun.
enum { arcLogPathSize = 260, arcLogBufferSize = 32768 };
// One row of either kind, its ISO time, and the frame's part of a reading.
enum { arcRowSize = 320, arcTimeSize = 32, arcSentSize = 256 };
// Gathered rows are written when this many wait (or after arcLogWriteMs,
// timings.h); the buffer holds far more than one Update can add on top.
enum { arcLogWriteBytes = 8192 };
constexpr unsigned long arcLogMaxBytes = 10ul * 1024 * 1024;
