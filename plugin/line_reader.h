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
// The lines one drain completed, in the order they arrived, each ended by a
// NUL: gathered while the link is held and handed on after it is let go, so
// that nothing the lines lead to (the DRO, the cut log) runs under its lock.
// Room for the longest carried line and every byte of one read, each line
// with its terminator.
enum { lineBatchSize = lineBufSize + 2 * maxBytesPerUpdate };
struct LineBatch {
    char bytes[lineBatchSize];
    int used = 0;  // bytes of bytes[] in use
    int count = 0; // lines in it
};

// Reads the `queued` bytes (at most maxBytesPerUpdate) in one read and
// gathers them into lines, appended to `lines`. A queue that reported more
// than the read brings leaves the rest to the next call. Nothing is read
// when `queued` is 0. Returns the bytes taken.
int drainQueue(LineAssembler &reader, unsigned long queued, ReadFn read, LineBatch &lines);

// The line after `line` in the batch (the first: nullptr), or nullptr after the last.
const char *nextLine(const LineBatch &lines, const char *line);
