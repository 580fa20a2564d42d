// The screen set's source with the interface map's numbers put in: the
// source names each user DRO and LED that it shows, sets or scripts by its
// row in the map ("{droArcVoltage}"), and the text that setc compiles has
// the numbers. So the set always binds what the plug-in and the profile use.
#pragma once

#include <string>

// Replaces every "{name}" of `source` with the number of the map's row of
// that name. Fails, with "line N: ..." in `error` and `out` untouched, on a
// name the map does not hold, and on a user DRO or LED written as a number
// (a DRO or LED control's code, or the number in a script's GetUserDRO,
// SetUserDRO, GetUserLED or SetUserLED), which the map would not reach.
bool fillMapNames(const std::string &source, std::string *out, std::string *error);
