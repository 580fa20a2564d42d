#include "line_reader.h"

#include <cstring>

int assembleByte(LineAssembler &a, char byte, char *dest, int size)
{
    if (byte == '\n') {
        a.rbuf[a.rpos] = '\0';
        int n = a.rpos;
        if (dest && size > 0) {
            int len = n < size - 1 ? n : size - 1;
            memcpy(dest, a.rbuf, static_cast<size_t>(len));
            dest[len] = '\0';
        }
        a.rpos = 0;
        return n;
    }
    a.rbuf[a.rpos] = byte;
    if (++a.rpos > maxLineLen)
        a.rpos = 0; // no line feed in maxLineLen + 1 bytes: drop them and start over
    return 0;
}

int drainQueue(LineAssembler &reader, unsigned long queued, ReadFn read, TakeLineFn takeLine)
{
    if (queued == 0)
        return 0;
    char bytes[maxBytesPerUpdate];
    int want = queued < sizeof bytes ? static_cast<int>(queued) : static_cast<int>(sizeof bytes);
    int taken = read(bytes, want);
    char line[lineBufSize];
    for (int i = 0; i < taken; ++i)
        if (assembleByte(reader, bytes[i], line, sizeof line) > 0)
            takeLine(line);
    return taken;
}
