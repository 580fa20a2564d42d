// Page previews: one PNG per page. Backgrounds are drawn first, then every
// other control in file order, each as its image from the host's folder when
// one is given and found, else as a placeholder that names what the control
// is (caption, DRO code and format, LED number, button action and hotkey).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setfile.h"

namespace setrender {

constexpr int screenWidth = 1366;
constexpr int screenHeight = 768;
// More distinct page numbers than this are no screen set (the host's sets use
// a dozen at most); render refuses instead of writing thousands of pictures.
constexpr size_t maxPages = 64;

struct Options {
    std::string imageDir; // the host's folder, for the records' images; "" for placeholders only
};

// Writes OUTDIR/pageN.png for every page that has records, into the folder
// OUTDIR leads to (a link is followed and stays; a missing folder is made).
// Each page is drawn into a new file beside its name, and once all are drawn
// they take their names: a failure while drawing leaves OUTDIR as it was.
// No other file is moved or removed: the user's files, and pages this set
// does not have (see otherPages), stay where they are.
bool renderPages(const setfile::ScreenSet &set, const std::string &outDir, const Options &options,
                 std::string *error);

// The page files in OUTDIR that are no page of this set (an earlier render's),
// sorted by name; renderPages leaves them.
std::vector<std::string> otherPages(const setfile::ScreenSet &set, const std::string &outDir);

// True for a name renderPages writes and replaces: "page" digits ".png".
bool isPageFile(const std::string &name);

// The pages that have records, in ascending order; false (with a message)
// when there are more than maxPages.
bool pagesOf(const setfile::ScreenSet &set, std::vector<uint32_t> *pages, std::string *error);

// True when record `index` is drawn as a background of its page: a bitmap
// that covers most of the screen or encloses another control of its page.
bool isBackground(const setfile::ScreenSet &set, size_t index);

// Indices of the records of `page` in drawing order: backgrounds first,
// larger before smaller, then the other records in file order.
std::vector<size_t> drawOrder(const setfile::ScreenSet &set, uint32_t page);

// Rectangles of one page on which several controls (backgrounds aside) lie.
struct Stack {
    int32_t left, top, right, bottom;
    int count;
};
std::vector<Stack> stacksOf(const setfile::ScreenSet &set, const std::vector<size_t> &order);

// The text written into a control's placeholder (UTF-8), e.g. "LED 1005".
std::string describe(const setfile::Record &r);

// True when the control shows or runs the OEM code in oemCode: a DRO of
// function 12, an LED of function 56, a button of function 32.
bool showsOemCode(const setfile::Record &r);

// The control's code: its OEM code ("1000") where it shows or runs one, else
// its function ("fn 0", "fn -1").
std::string codeText(const setfile::Record &r);

// A Windows virtual-key code by name: "F5", "Home", "C"; a page key such as
// 0x831 as "1 (0x831)".
std::string keyName(uint32_t hotkey);

} // namespace setrender
