// The serial link to the THC device: one COM port at a time, synchronous I/O.
#pragma once
#include "bounds.h"

#include <windows.h>

extern HANDLE hSerial;             // the open port, or INVALID_HANDLE_VALUE
extern char comPort[portNameSize]; // the port last asked for, such as "COM3"
extern int connected;              // 1 exactly while hSerial is valid

// 1 when the port is open; 0 with the failed open's code still in GetLastError.
int serialOpen(const char *name);
// Safe to call at any time, also twice.
void serialClose();
void serialWrite(const char *text);
// Reads what the driver already holds, at most size bytes, without waiting:
// the count, 0 when nothing was there, when closed, or when the read failed
// (which closes the link).
int serialRead(char *buf, int size);
// Bytes waiting in the driver's receive queue, without waiting, into *queued;
// clears a line error. 0 when closed, or when the query failed (which closes
// the link).
int serialQueued(unsigned long *queued);
// Fills the combo box with the ports that can be opened now.
void enumPorts(HWND comboBox);
