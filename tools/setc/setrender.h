// Page previews: one PNG per page, each control's rectangle drawn by kind
// with its caption, image name or code, so that a layout can be checked
// without the host.
#pragma once

#include <string>

#include "setfile.h"

namespace setrender {

constexpr int screenWidth = 1366;
constexpr int screenHeight = 768;

// Writes OUTDIR/pageN.png for every page that has records (OUTDIR must exist).
bool renderPages(const setfile::ScreenSet& set, const std::string& outDir, std::string* error);

// The text written into a control's rectangle (UTF-8), e.g. "LED 1005".
std::string describe(const setfile::Record& r);

}  // namespace setrender
