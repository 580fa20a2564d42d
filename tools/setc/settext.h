// The text form of a screen set: the readable, diffable source that setc
// compiles into the binary file and decompiles back out of it.
//
//   page 7
//     dro function=12 oemCode=1000 rect=212,20,292,60 format="%4.0f"
//     button function=34 rect=... image="nuevo control\\toggle.png" script="If ...\r\n"
//   colours 0x202020 0x800000 ...
//
// One record per line: its kind (a name, or a number for kinds the host's
// designer uses that we do not name), then fields by name. A field left out
// holds its default: 0, "None" for image, "None\r\n" for script, and for
// altText, caption and format the texts of the record style that flagB
// names. Strings are UTF-8, stored as Windows-1252; escapes \\ \" \r \n \t
// and \xHH (for bytes that are not text). decompile() writes the one canonical
// form, so compile(decompile(set)) == set and decompile(compile(text)) == text
// for canonical text.
#pragma once

#include <cstdint>
#include <string>

#include "setfile.h"

namespace settext {

std::string decompile(const setfile::ScreenSet &set);

// On failure returns false, leaves `out` untouched and puts "line N: ..." into `error`.
bool compile(const std::string &text, setfile::ScreenSet *out, std::string *error);

// A number as the text form writes a bit pattern: "0x1F".
std::string hexNumber(uint32_t v);

// Windows-1252 <-> UTF-8 for one string. cp1252ToUtf8 maps the five bytes
// that have no character to U+FFFD; the text form escapes them instead.
std::string cp1252ToUtf8(const std::string &bytes);
// True when `text` is well-formed UTF-8.
bool isUtf8(const std::string &text);
// Fails on invalid UTF-8 or a character that Windows-1252 cannot hold.
bool utf8ToCp1252(const std::string &text, std::string *bytes, std::string *error);

} // namespace settext
