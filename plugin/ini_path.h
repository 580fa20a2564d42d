// Settings file path from the machine profile's name.
#pragma once
#include <cstddef>

// Writes the profile name with its last extension (from the last ".") replaced
// by ".ini", or ".ini" appended when it has no ".", into out. A result longer
// than size - 1 is cut in the name part so that it still ends in ".ini".
// Returns 1, or 0 when out cannot hold even ".ini".
int deriveIniPath(const char *profileName, char *out, size_t size);
