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

int drainQueue(LineAssembler &reader, unsigned long queued, ReadByteFn readByte,
               TakeLineFn takeLine)
{
    const unsigned long most = maxBytesPerUpdate;
    unsigned long budget = queued < most ? queued : most;
    int taken = 0;
    char line[lineBufSize];
    for (unsigned long i = 0; i < budget; ++i) {
        char byte;
        if (!readByte(&byte))
            break;
        ++taken;
        if (assembleByte(reader, byte, line, sizeof line) > 0)
            takeLine(line);
    }
    return taken;
}
