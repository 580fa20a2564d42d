// What the installer says about a machine profile it keeps: the values that
// profile saves for the DROs the plug-in sends, judged by the plug-in's own
// range table (value_ranges.h), so the operator learns before the first cut
// what the plug-in's status line would warn about. Pure: the profile's text
// comes in, the lines go out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "interface_map.h"
#include "result.h"

// A kept profile is read only up to this size; a machine profile is about
// 130 KB, so a larger file is no profile the installer knows.
constexpr size_t keptProfileLimit = 4 * 1024 * 1024;

// The DROs the plug-in sends to the THC: the interface map's host-to-THC DROs.
constexpr int sentDroCount()
{
    int n = 0;
    for (const UserIoRow &row : userIoRows)
        n += row.kind == userDro && row.direction == hostToThc ? 1 : 0;
    return n;
}

// One of those DROs as a profile saves it.
struct SavedDro {
    int number;
    bool saved; // the profile holds it as a number
    double value;
};
struct SentDros {
    SavedDro dros[sentDroCount()]; // in the interface map's order
};

// Each DRO the plug-in sends, with the value the profile's text saves for it.
SentDros sentDrosIn(std::string_view profile);

// The lines under the kept profile's line, `name` being its file name:
//   one "[*] DRO n ..." line for each saved value the plug-in would warn
//   about (its value, what the THC would get, the plug-in's default), then
//   one line on the link window's button that sets them back;
//   "[OK] ..." in one line when every saved value is within range;
//   one "[*] ..." line when the profile saves none of them.
std::string keptValuesText(const SentDros &saved, const char *name);

// All the installer says under the kept profile's line: `read` tells how
// reading the file's first keptProfileLimit + 1 bytes went (its text says
// why it failed), `bytes` holds them. A file that could not be read, or is
// larger than the limit, is one line; otherwise keptValuesText.
std::string keptProfileText(const Result &read, std::string_view bytes, const char *name);
