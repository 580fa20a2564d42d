// Gathers received bytes, one at a time, into lines ended by a line feed, and
// takes the bytes that wait in the driver's receive queue.
#pragma once
#include "bounds.h"

struct LineAssembler {
    char rbuf[lineBufSize] = {}; // bytes of the line being gathered
    int rpos = 0;                // where the next byte goes, 0 to maxLineLen
};

// Takes one received byte. On a line feed copies the gathered line, terminated
// and cut to size - 1 bytes, into dest and returns its length (a carriage
// return before the line feed is kept); otherwise returns 0. A line feed alone
// also returns 0. After maxLineLen + 1 bytes without a line feed the gathered
// bytes are dropped and gathering starts over, so a line never passes maxLineLen.
int assembleByte(LineAssembler &a, char byte, char *dest, int size);

// Reads at most `size` bytes that have arrived, without waiting: the count
// (0 when none had, or on failure).
typedef int (*ReadFn)(char *buf, int size);
// Receives each completed line, terminated, in the order it arrived.
typedef void (*TakeLineFn)(const char *line);

// Reads the `queued` bytes (at most maxBytesPerUpdate) in one read and
// gathers them into lines. A queue that reported more than the read brings
// leaves the rest to the next call. Nothing is read when `queued` is 0.
// Returns the bytes taken.
int drainQueue(LineAssembler &reader, unsigned long queued, ReadFn read, TakeLineFn takeLine);
