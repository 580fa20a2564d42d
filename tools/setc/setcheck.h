// Structural rules of a screen set, beyond what the reader enforces: things
// the host would silently mis-draw or that run nothing when pressed.
#pragma once

#include <string>
#include <vector>

#include "setfile.h"

namespace setcheck {

struct Finding {
    bool error;        // false: a warning, the set is still usable
    std::string text;  // "record 12 (page 7, button): ..."
};

std::vector<Finding> check(const setfile::ScreenSet& set);

// True when `format` is one printf conversion of a double with optional
// literal text around it, or a skinned-DRO format "SDTL<low>H<high><conversion>".
bool validDroFormat(const std::string& format);

}  // namespace setcheck
