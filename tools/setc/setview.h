// The web view of a screen set: one self-contained HTML page (inline CSS
// and JavaScript, the host's images as data URIs, nothing fetched) with a
// tab per page drawn at the set's coordinates, a panel per control, search,
// a table of all controls and check's findings.
#pragma once

#include <cstddef>
#include <string>

#include "setfile.h"

namespace setview {

// Image files larger than this are not embedded; the control is drawn as
// its placeholder and its panel says why.
constexpr size_t maxImageBytes = 16 * 1024 * 1024;
// Nor are images beyond this much in all (as data URIs) in one page.
constexpr size_t maxPageImageBytes = 64 * 1024 * 1024;

struct Options {
    std::string imageDir; // the host's folder, for the records' images; "" for placeholders only
    std::string title;    // shown as the page's title: the set's file name
};

// The page for `set`. False (with a message) when the set is no screen set
// or names more pages than a preview shows (setrender::maxPages).
bool page(const setfile::ScreenSet &set, const Options &options, std::string *html,
          std::string *error);

} // namespace setview
