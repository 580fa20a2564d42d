// The THC device's line, for both ends of it: the plug-in, the device that
// the tests play and thcsim. No Win32 here: line_dcb.h and thcsim's port.cpp
// turn it into their system's settings.
#pragma once

// Speed in baud and the character frame: data bits and stop bits, never a
// parity bit; no handshake of any kind.
constexpr int lineBaud = 19200, lineDataBits = 8, lineStopBits = 1;

// Bits on the wire for one byte (a start bit, the data bits, the stop bits),
// and so the bytes a second that a device sending without pause puts on it.
constexpr int lineBitsPerByte = 1 + lineDataBits + lineStopBits;
constexpr int lineBytesPerSecond = lineBaud / lineBitsPerByte;
