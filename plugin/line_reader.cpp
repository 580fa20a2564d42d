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

int drainQueue(LineAssembler &reader, unsigned long queued, ReadFn read, LineBatch &lines)
{
    if (queued == 0)
        return 0;
    char bytes[maxBytesPerUpdate];
    int want = queued < sizeof bytes ? static_cast<int>(queued) : static_cast<int>(sizeof bytes);
    int taken = read(bytes, want);
    for (int i = 0; i < taken; ++i) {
        // The batch is sized for every line one read can complete; were it
        // ever full, a line would be cut, never written past its end.
        int room = lineBatchSize - lines.used;
        char *dest = room > 1 ? lines.bytes + lines.used : nullptr;
        if (assembleByte(reader, bytes[i], dest, room < lineBufSize ? room : lineBufSize) > 0 &&
            dest) {
            lines.used += static_cast<int>(strlen(dest)) + 1;
            lines.count++;
        }
    }
    return taken;
}

const char *nextLine(const LineBatch &lines, const char *line)
{
    const char *next = line ? line + strlen(line) + 1 : lines.bytes;
    return next < lines.bytes + lines.used ? next : nullptr;
}
