// The device's line (line_settings.h) as Win32 serial settings, for the
// plug-in and for the device end that the tests play.
#pragma once
#include "line_settings.h"

#include <windows.h>

// Sets speed and character frame in `dcb`; every other field is the caller's.
inline void setLineFormat(DCB &dcb)
{
    static_assert(lineStopBits == 1 || lineStopBits == 2, "one or two stop bits");
    dcb.BaudRate = lineBaud; // the CBR_ names are the rates themselves
    dcb.ByteSize = lineDataBits;
    dcb.Parity = NOPARITY;
    dcb.StopBits = lineStopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
}
