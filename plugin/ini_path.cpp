/*
 * Finds the stem before the last full stop, cuts it to fit, then writes the stem and ".ini" with
 * its terminator into out.
 */
#include "ini_path.h"

#include <cstring>

int deriveIniPath(const char *profileName, char *out, size_t size)
{
    static const char ext[] = ".ini";
    const size_t extLen = sizeof ext - 1;
    if (!out || size < extLen + 1)
        return 0;
    const char *dot = strrchr(profileName, '.');
    size_t stem = dot ? static_cast<size_t>(dot - profileName) : strlen(profileName);
    // Keeps room for ".ini" and its NUL; with size 8, "machine.set" keeps 3 bytes and becomes
    // "mac.ini".
    if (stem > size - 1 - extLen)
        stem = size - 1 - extLen;
    memcpy(out, profileName, stem);
    memcpy(out + stem, ext, extLen + 1);
    return 1;
}
