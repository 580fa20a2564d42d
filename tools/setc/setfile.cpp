/*
 * Parses and serialises the binary screen-set file. Numbers are 32-bit little-endian; a string is
 * a length byte and its text, or longStringMark, a 16-bit little-endian length and the text. read
 * walks each record's fields in forEachField order through a Cursor whose first failure sticks,
 * takes colourCount colours and keeps the rest as trailing bytes; write emits the same order, and
 * wideMask bits make a short string that was stored in the long form come out in the long form
 * again.
 */
#include "setfile.h"

#include <cstring>
#include <type_traits>

namespace setfile {

namespace {

// The 16-bit length of the long string form.
constexpr size_t longLengthSize = 2;

// Read position in a buffer. Every read checks the bytes left first, so no
// input can read past the end; the first failure sticks and keeps its offset.
struct Cursor {
    const uint8_t *data;
    size_t size;
    size_t pos;
    bool failed;
    // Offset of the first failed read; takeString rewinds to its length byte before failing, so a
    // bad string is reported where it starts.
    size_t failPos;
    std::string what;
};

size_t remaining(const Cursor &c) { return c.size - c.pos; }

void fail(Cursor &c, const std::string &what)
{
    if (c.failed)
        return;
    c.failed = true;
    c.failPos = c.pos;
    c.what = what;
}

uint32_t takeU32(Cursor &c, const char *what)
{
    // Once failed, reads return 0 and move nothing, so a caller may run a whole record's reads and
    // test for failure once at the end.
    if (c.failed)
        return 0;
    if (remaining(c) < numberSize) {
        fail(c, std::string("truncated ") + what + " (needs " + std::to_string(numberSize) +
                    " bytes, " + std::to_string(remaining(c)) + " left)");
        return 0;
    }
    const uint8_t *p = c.data + c.pos;
    c.pos += numberSize;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t takeI32(Cursor &c, const char *what)
{
    uint32_t u = takeU32(c, what);
    int32_t v;
    std::memcpy(&v, &u, sizeof v); // two's complement, without signed overflow
    return v;
}

// A length byte and the text, or longStringMark and a 16-bit length.
std::string takeString(Cursor &c, const char *what, bool *wide)
{
    *wide = false;
    if (c.failed)
        return std::string();
    if (remaining(c) < 1) {
        fail(c, std::string("truncated ") + what + " (no length byte)");
        return std::string();
    }
    size_t start = c.pos;
    size_t len = c.data[c.pos++];
    if (len == longStringMark) {
        if (remaining(c) < longLengthSize) {
            c.pos = start;
            fail(c, std::string("truncated ") + what + " (long length needs " +
                        std::to_string(longLengthSize) + " more bytes)");
            return std::string();
        }
        // The long form can carry any length up to 0xFFFF; a length under 255 in it could have
        // used the short form, so wide records that for write to repeat. FF 05 00 gives length 5,
        // wide; FF 2C 01 gives 300, not wide.
        len = size_t(c.data[c.pos]) | size_t(c.data[c.pos + 1]) << 8;
        c.pos += longLengthSize;
        *wide = len < longStringMark;
    }
    if (remaining(c) < len) {
        size_t left = remaining(c);
        c.pos = start;
        fail(c, std::string("truncated ") + what + " (length " + std::to_string(len) + ", " +
                    std::to_string(left) + " bytes left after the length)");
        return std::string();
    }
    std::string s(reinterpret_cast<const char *>(c.data + c.pos), len);
    c.pos += len;
    return s;
}

void putU32(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

void putI32(std::vector<uint8_t> &out, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    putU32(out, u);
}

void putString(std::vector<uint8_t> &out, const std::string &s, bool wide)
{
    // A length of 255 or more cannot go in the length byte, since 255 itself is the mark: a
    // 255-byte string is written FF FF 00, and a 5-byte string flagged wide FF 05 00.
    if (s.size() >= longStringMark || wide) {
        out.push_back(longStringMark);
        out.push_back(uint8_t(s.size()));
        out.push_back(uint8_t(s.size() >> 8));
    } else {
        out.push_back(uint8_t(s.size()));
    }
    out.insert(out.end(), s.begin(), s.end());
}

} // namespace

bool read(const uint8_t *data, size_t size, ScreenSet *out, std::string *error)
{
    Cursor c{data, size, 0, false, 0, std::string()};
    ScreenSet set;
    uint32_t count = takeU32(c, "record count");
    // Refuse an impossible count before reserving memory for it.
    if (!c.failed && count > remaining(c) / minRecordSize) {
        c.pos = 0;
        fail(c, "record count " + std::to_string(count) + " cannot fit in the " +
                    std::to_string(size) + "-byte file");
    }
    if (!c.failed)
        set.records.reserve(count);
    // Stops at the first failed record; records already read stay only in the local set, which is
    // dropped on failure.
    for (uint32_t i = 0; i < count && !c.failed; ++i) {
        Record r;
        // The field's type picks the reader (string, signed or unsigned 32-bit); write uses the
        // same dispatch, so both directions keep one order.
        forEachField(r, [&](Field f, auto &value) {
            const char *what = fieldOf(f).name;
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                bool wide;
                value = takeString(c, what, &wide);
                if (wide)
                    r.wideMask |= wideBit(f);
            } else if constexpr (std::is_same_v<T, int32_t>) {
                value = takeI32(c, what);
            } else {
                value = takeU32(c, what);
            }
        });
        if (c.failed) {
            c.what =
                "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + c.what;
            break;
        }
        set.records.push_back(std::move(r));
    }
    for (size_t i = 0; i < colourCount && !c.failed; ++i)
        set.colours[i] = takeU32(c, "colour table");
    if (c.failed) {
        if (error)
            *error = "offset " + std::to_string(c.failPos) + ": " + c.what;
        return false;
    }
    // Anything after the colours is kept verbatim; out is only assigned here, so a failure leaves
    // it untouched.
    set.trailing.assign(data + c.pos, data + size);
    *out = std::move(set);
    return true;
}

bool write(const ScreenSet &set, std::vector<uint8_t> *out, std::string *error)
{
    // All length checks come before any byte is emitted, so an oversize string leaves out
    // unchanged; only the first too-long field of the first such record is named.
    for (size_t i = 0; i < set.records.size(); ++i) {
        std::string tooLong;
        forEachField(set.records[i], [&](Field f, const auto &value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                if (value.size() > maxStringLength && tooLong.empty())
                    tooLong = fieldOf(f).name;
        });
        if (!tooLong.empty()) {
            if (error)
                *error = "record " + std::to_string(i + 1) + ": " + tooLong + " is longer than " +
                         std::to_string(maxStringLength) + " bytes";
            return false;
        }
    }
    // The count must fit the 32-bit header that putU32 writes next.
    if (set.records.size() > maxRecords) {
        if (error)
            *error = "too many records";
        return false;
    }
    std::vector<uint8_t> b;
    putU32(b, uint32_t(set.records.size()));
    for (const Record &r : set.records) {
        forEachField(r, [&](Field f, const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                putString(b, value, (r.wideMask & wideBit(f)) != 0);
            else if constexpr (std::is_same_v<T, int32_t>)
                putI32(b, value);
            else
                putU32(b, value);
        });
    }
    for (uint32_t colour : set.colours)
        putU32(b, colour);
    b.insert(b.end(), set.trailing.begin(), set.trailing.end());
    *out = std::move(b);
    return true;
}

} // namespace setfile
