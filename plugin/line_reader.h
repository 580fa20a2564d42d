// Gathers received bytes, one at a time, into lines ended by a line feed.
#pragma once

struct LineAssembler {
    char rbuf[256]; // bytes of the line being gathered
    int rpos;       // where the next byte goes, 0 to 254
};

// Takes one received byte. On a line feed copies the gathered line, terminated
// and cut to size - 1 bytes, into dest and returns its length (a carriage
// return before the line feed is kept); otherwise returns 0. A line feed alone
// also returns 0. After 255 bytes without a line feed the gathered bytes are
// dropped and gathering starts over, so a line never passes 254 bytes.
int assembleByte(LineAssembler &a, char byte, char *dest, int size);
