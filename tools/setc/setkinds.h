// The kinds of control, each once: its number in the file, its name in the
// text form and how a preview draws its placeholder. Sets made by the host's
// designer also carry numbers that are not here; they are kept as they are.
#pragma once

#include <cstdint>
#include <string>

namespace setfile {

enum : uint32_t {
    kindDro = 1,
    kindBitmap = 3,
    kindTextButton = 4, // the designer's text button: its face text in altText
    kindLed = 6,
    kindLabel = 7,
    kindButton = 8,
    kindMdi = 9,
    kindGcodeList = 10,
    kindToolpath = 11,
};

struct Rgb {
    double r, g, b;
};

struct KindInfo {
    uint32_t number;
    const char *name;    // in the text form and in messages; nullptr: written as its number
    const char *title;   // for people, in the web view
    Rgb fill, edge, ink; // a placeholder's face, frame and text
};

constexpr Rgb white{1, 1, 1}, buttonEdge{0.5, 0.7, 1.0}, plainEdge{0.7, 0.7, 0.7};

inline constexpr KindInfo kindInfos[] = {
    {kindDro, "dro", "DRO", {0.10, 0.25, 0.12}, {0.3, 0.9, 0.4}, {0.6, 1.0, 0.6}},
    {kindBitmap, "bitmap", "bitmap", {0.30, 0.30, 0.36}, plainEdge, white},
    {kindTextButton, nullptr, "text button", {0.18, 0.20, 0.50}, buttonEdge, white},
    {kindLed, "led", "LED", {0.55, 0.45, 0.05}, plainEdge, white},
    {kindLabel, "label", "label", {0.16, 0.16, 0.20}, {0.45, 0.45, 0.5}, white},
    {kindButton, "button", "button", {0.12, 0.22, 0.45}, buttonEdge, white},
    {kindMdi, "mdi", "MDI line", {0.05, 0.30, 0.30}, plainEdge, white},
    {kindGcodeList, "gcodelist", "G-code list", {0.20, 0.20, 0.10}, plainEdge, white},
    {kindToolpath, "toolpath", "toolpath view", {0.05, 0.05, 0.15}, plainEdge, white},
};

// How a kind that is not in the table is drawn.
inline constexpr KindInfo unknownKind{0,    nullptr, nullptr, {0.40, 0.16, 0.30}, {1.0, 0.5, 0.8},
                                      white};

// The kind's row, or nullptr when setc does not know it.
inline const KindInfo *findKind(uint32_t kind)
{
    for (const KindInfo &k : kindInfos)
        if (k.number == kind)
            return &k;
    return nullptr;
}

inline const KindInfo &kindOf(uint32_t kind)
{
    const KindInfo *k = findKind(kind);
    return k ? *k : unknownKind;
}

// "dro", ... or nullptr for a kind without a name.
inline const char *kindName(uint32_t kind) { return kindOf(kind).name; }

inline bool kindFromName(const std::string &name, uint32_t *kind)
{
    for (const KindInfo &k : kindInfos) {
        if (k.name && name == k.name) {
            *kind = k.number;
            return true;
        }
    }
    return false;
}

} // namespace setfile
