// Rules of a screen set beyond what the reader enforces. Errors are only what
// would break the host or lose data; what the host's own screen designer
// writes (integer DRO formats, scripts with bare CR line ends, kind 4 text
// buttons, late backgrounds) passes, and oddities that merely draw or run
// nothing are notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setfile.h"

namespace setcheck {

// Finding::record of a finding about the whole set.
constexpr size_t wholeSet = SIZE_MAX;

struct Finding {
    bool error;               // false: a note, the set is still usable
    std::string text;         // "record 12 (page 7, button): ..."
    size_t record = wholeSet; // index of the record it is about
};

std::vector<Finding> check(const setfile::ScreenSet &set);

// A set that parses but is no screen set: no records, or more bytes after the
// colour table than before it. `why` gets the reason.
bool notAScreenSet(const setfile::ScreenSet &set, std::string *why);

// A skinned DRO's format "SDTL<low>H<high><conversion>": the bar's ends and
// where the conversion starts. False for any other format.
bool skinnedBar(const std::string &format, long *low, long *high, size_t *conversion);

// How the host fares printing one DRO value with `format` (plain, or a
// skinned-DRO format "SDTL<low>H<high><conversion>").
enum class FormatUse {
    number,    // one conversion of a number: float ("%4.4f") or integer ("%X", "%8X")
    oddNumber, // shows something, but not one clean number (no or two conversions, "*", bad bar ends)
    unsafe,    // a conversion that reads memory (%s, %n) or that the C runtime rejects
};
FormatUse droFormatUse(const std::string &format, std::string *why);

// True unless the format is unsafe for the host.
bool validDroFormat(const std::string &format);

} // namespace setcheck
