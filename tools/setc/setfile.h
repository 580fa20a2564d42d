// The binary screen-set file: a record count, the control records, a colour
// table, and (in some sets made by the host's designer) a few bytes after it.
// Plain data plus read/write functions; no I/O here, so it is unit-tested and
// fuzzed on buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setrecord.h"

namespace setfile {

constexpr size_t colourCount = 10;

struct ScreenSet {
    std::vector<Record> records;
    uint32_t colours[colourCount] = {};
    std::vector<uint8_t> trailing; // bytes after the colour table, kept verbatim
};

// A length byte of longStringMark announces the long form: a 16-bit length follows.
constexpr uint8_t longStringMark = 255;
// Longest string the file format can hold.
constexpr size_t maxStringLength = 0xFFFF;
// Most records a file can count.
constexpr size_t maxRecords = UINT32_MAX;

// Parses a whole file. On failure returns false, leaves `out` untouched and
// puts a message naming the byte offset into `error`.
bool read(const uint8_t *data, size_t size, ScreenSet *out, std::string *error);

// Serialises a set. Fails (and leaves `out` untouched) only when a string is
// longer than maxStringLength.
bool write(const ScreenSet &set, std::vector<uint8_t> *out, std::string *error);

} // namespace setfile
