// The THC device's line: 19200 baud, 8 data bits, no parity, 1 stop bit.
// Both ends of a link use it: the plug-in and the device the tests play.
#pragma once
#include <windows.h>

// Sets speed and character frame in `dcb`; every other field is the caller's.
inline void setLineFormat(DCB &dcb)
{
    dcb.BaudRate = CBR_19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}
