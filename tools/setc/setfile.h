// The binary screen-set file: a record count, the control records, a colour
// table, and (in some sets made by the host's designer) a few bytes after it.
// Plain data plus read/write functions; no I/O here, so it is unit-tested and
// fuzzed on buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace setfile {

// Control kinds the host draws. Sets made by the host's designer also carry
// other numbers; they are kept as they are. Kind 4 is the designer's text
// button (its face text in altText); it has no name in the text form, which
// writes it as the number 4.
enum : uint32_t {
    kindDro = 1,
    kindBitmap = 3,
    kindTextButton = 4,
    kindLed = 6,
    kindLabel = 7,
    kindButton = 8,
    kindMdi = 9,
    kindGcodeList = 10,
    kindToolpath = 11,
};

// The five strings of a record, as indices (for Record::wideMask and error texts).
enum StringField { strAltText, strScript, strImage, strCaption, strFormat, stringFieldCount };

// One control on one page, fields in file order. Strings hold the file's bytes
// (Windows-1252), not UTF-8.
struct Record {
    uint32_t function = 0;
    uint32_t kind = 0;
    uint32_t page = 0;
    std::string altText;
    std::string script;
    std::string image;
    uint32_t flagA = 0;
    uint32_t flagB = 0;
    std::string caption;
    uint32_t param1 = 0;
    uint32_t oemCode = 0;
    uint32_t hotkey = 0;
    uint32_t param4 = 0;
    uint32_t param5 = 0;
    std::string format;
    uint32_t extra = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Bit (1 << StringField) set: the string was stored in the long form
    // (byte 255 + 16-bit length) although it is shorter than 255 bytes.
    // Kept so that a set written by another tool comes back byte for byte.
    uint32_t wideMask = 0;
};

constexpr size_t colourCount = 10;

struct ScreenSet {
    std::vector<Record> records;
    uint32_t colours[colourCount] = {};
    std::vector<uint8_t> trailing;  // bytes after the colour table, kept verbatim
};

// Longest string the file format can hold (16-bit length in the long form).
constexpr size_t maxStringLength = 0xFFFF;

const char* kindName(uint32_t kind);          // "dro", ... or nullptr when unknown
bool kindFromName(const std::string& name, uint32_t* kind);
const char* stringFieldName(int field);       // "altText", ...
std::string* stringField(Record& r, int field);
const std::string* stringField(const Record& r, int field);

// Parses a whole file. On failure returns false, leaves `out` untouched and
// puts a message naming the byte offset into `error`.
bool read(const uint8_t* data, size_t size, ScreenSet* out, std::string* error);

// Serialises a set. Fails (and leaves `out` untouched) only when a string is
// longer than maxStringLength.
bool write(const ScreenSet& set, std::vector<uint8_t>* out, std::string* error);

}  // namespace setfile
