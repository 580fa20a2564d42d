// The installer's console texts, UTF-8 with LF line breaks.
#pragma once

#include <string>

#include "result.h"

// Lines 1 to 5: the banner box and an empty line.
std::string bannerText();

// Both lines telling that no Mach3 folder was found.
std::string notFoundText();

std::string foundText(const std::string &folder);

// The start of an install step's line, "[*] <label>... "; the step's
// result completes it.
std::string stepText(const char *label);

// The whole line of a payload left as it was: "[*] <label>".
std::string keptText(const char *label);

// Completes a step line: "OK" or "ERROR: <text>", then a line break.
std::string stepResultText(const Result &r);

// The block after the steps. allOk picks the completion lines; when a step
// failed it must not claim success.
std::string closingText(bool allOk);

// The prompt of pressEnter: a line break, then the text with none after it.
extern const char kPromptText[];
