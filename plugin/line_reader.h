// Gathers received bytes, one at a time, into lines ended by a line feed, and
// takes the bytes that wait in the driver's receive queue.
#pragma once
#include "bounds.h"

struct LineAssembler {
    char rbuf[lineBufSize]; // bytes of the line being gathered
    int rpos;               // where the next byte goes, 0 to maxLineLen
};

// Takes one received byte. On a line feed copies the gathered line, terminated
// and cut to size - 1 bytes, into dest and returns its length (a carriage
// return before the line feed is kept); otherwise returns 0. A line feed alone
// also returns 0. After maxLineLen + 1 bytes without a line feed the gathered
// bytes are dropped and gathering starts over, so a line never passes maxLineLen.
int assembleByte(LineAssembler &a, char byte, char *dest, int size);

// Reads one byte: 1 when one came, 0 when none did (time-out or failure).
typedef int (*ReadByteFn)(char *byte);
// Receives each completed line, terminated, in the order it arrived.
typedef void (*TakeLineFn)(const char *line);

// Reads up to `queued` bytes (at most maxBytesPerUpdate) and gathers them into
// lines. Stops at the first read that brings nothing: a queue that reported
// more than it delivers costs one read time-out, not one per missing byte.
// Nothing is read when `queued` is 0. Returns the bytes taken.
int drainQueue(LineAssembler &reader, unsigned long queued, ReadByteFn readByte,
               TakeLineFn takeLine);
