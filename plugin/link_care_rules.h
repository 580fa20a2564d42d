// The link's care as plain rules, no Win32: its keys as read from the
// settings file, when the next reconnect attempt is due, when a silent THC
// is reported. link_care.cpp applies
// them to the link.
#pragma once
#include "link_facts.h"
#include "timings.h"

#include <cstddef>
#include <cstdint>

// The longest SinDatos accepted: an hour. A longer one means a typing error.
enum { maxSilenceSeconds = 3600 };
// Digits of a SinDatos figure read at most: far more than any sensible one.
enum { maxSilenceDigits = 16 };

// AutoConectar: exactly "1" is on; anything else ("yes", "2", "") is off.
int parseAutoConnect(const char *text);
// Puerto: "COMn" with n from 1 to the highest port probed, no leading zero,
// nothing after it; the letters in either case. Writes the name as the
// plug-in opens it ("COM3") and returns 1; else port is "" and 0 is returned.
int parseComPort(const char *text, char *port, size_t size);
// SinDatos in seconds, as milliseconds: a number above 0 and at most
// maxSilenceSeconds, digits with an optional decimal point (a full stop or a
// comma); anything else (absent, 0, negative, an exponent, trailing text) is
// 0, off.
unsigned long parseSilenceMs(const char *text);
// Whether a value of the file can be used as it stands: absent, or read as
// the keys above read it. One that cannot is said at start, not ignored.
bool silenceSettingValid(const char *text);
bool portSettingValid(const char *text);

// How long until the next attempt is due, `now`, the last one made at
// `lastTry`; 0 when it is due (tick counts: 32 bits, as GetTickCount gives
// them, so that their wrap-around after 49 days is harmless).
std::uint32_t reconnectWaitMs(std::uint32_t now, std::uint32_t lastTry);
// Whether a link silent since `lastLine` counts as silent `now`; never with
// limitMs 0.
bool silenceDue(std::uint32_t now, std::uint32_t lastLine, unsigned long limitMs);
