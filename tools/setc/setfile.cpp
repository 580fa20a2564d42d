#include "setfile.h"

#include <cstdio>
#include <cstring>

namespace setfile {

namespace {

// Read position in a buffer. Every read checks the bytes left first, so no
// input can read past the end; the first failure sticks and keeps its offset.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool failed;
    size_t failPos;
    std::string what;
};

size_t remaining(const Cursor& c) { return c.size - c.pos; }

void fail(Cursor& c, const std::string& what) {
    if (c.failed) return;
    c.failed = true;
    c.failPos = c.pos;
    c.what = what;
}

uint32_t takeU32(Cursor& c, const char* what) {
    if (c.failed) return 0;
    if (remaining(c) < 4) {
        fail(c, std::string("truncated ") + what + " (needs 4 bytes, " +
                    std::to_string(remaining(c)) + " left)");
        return 0;
    }
    const uint8_t* p = c.data + c.pos;
    c.pos += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t takeI32(Cursor& c, const char* what) {
    uint32_t u = takeU32(c, what);
    int32_t v;
    std::memcpy(&v, &u, sizeof v);  // two's complement, without signed overflow
    return v;
}

// A length byte and the text; the byte 255 announces a 16-bit length.
std::string takeString(Cursor& c, const char* what, bool* wide) {
    *wide = false;
    if (c.failed) return std::string();
    if (remaining(c) < 1) {
        fail(c, std::string("truncated ") + what + " (no length byte)");
        return std::string();
    }
    size_t start = c.pos;
    size_t len = c.data[c.pos++];
    if (len == 255) {
        if (remaining(c) < 2) {
            c.pos = start;
            fail(c, std::string("truncated ") + what + " (long length needs 2 more bytes)");
            return std::string();
        }
        len = size_t(c.data[c.pos]) | size_t(c.data[c.pos + 1]) << 8;
        c.pos += 2;
        *wide = len < 255;
    }
    if (remaining(c) < len) {
        size_t left = remaining(c);
        c.pos = start;
        fail(c, std::string("truncated ") + what + " (length " + std::to_string(len) + ", " +
                    std::to_string(left) + " bytes left after the length)");
        return std::string();
    }
    std::string s(reinterpret_cast<const char*>(c.data + c.pos), len);
    c.pos += len;
    return s;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

void putI32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    putU32(out, u);
}

void putString(std::vector<uint8_t>& out, const std::string& s, bool wide) {
    if (s.size() >= 255 || wide) {
        out.push_back(255);
        out.push_back(uint8_t(s.size()));
        out.push_back(uint8_t(s.size() >> 8));
    } else {
        out.push_back(uint8_t(s.size()));
    }
    out.insert(out.end(), s.begin(), s.end());
}

// Smallest possible record: 15 numbers and 5 empty strings.
constexpr size_t minRecordSize = 15 * 4 + 5 * 1;

}  // namespace

const char* kindName(uint32_t kind) {
    switch (kind) {
    case kindDro: return "dro";
    case kindBitmap: return "bitmap";
    case kindLed: return "led";
    case kindLabel: return "label";
    case kindButton: return "button";
    case kindMdi: return "mdi";
    case kindGcodeList: return "gcodelist";
    case kindToolpath: return "toolpath";
    default: return nullptr;
    }
}

bool kindFromName(const std::string& name, uint32_t* kind) {
    static const uint32_t known[] = {kindDro,    kindBitmap, kindLed,       kindLabel,
                                     kindButton, kindMdi,    kindGcodeList, kindToolpath};
    for (uint32_t k : known) {
        if (name == kindName(k)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

const char* stringFieldName(int field) {
    static const char* const names[stringFieldCount] = {"altText", "script", "image", "caption",
                                                        "format"};
    return field >= 0 && field < stringFieldCount ? names[field] : "?";
}

std::string* stringField(Record& r, int field) {
    switch (field) {
    case strAltText: return &r.altText;
    case strScript: return &r.script;
    case strImage: return &r.image;
    case strCaption: return &r.caption;
    case strFormat: return &r.format;
    default: return nullptr;
    }
}

const std::string* stringField(const Record& r, int field) {
    return stringField(const_cast<Record&>(r), field);
}

bool read(const uint8_t* data, size_t size, ScreenSet* out, std::string* error) {
    Cursor c{data, size, 0, false, 0, std::string()};
    ScreenSet set;
    uint32_t count = takeU32(c, "record count");
    // Refuse an impossible count before reserving memory for it.
    if (!c.failed && count > remaining(c) / minRecordSize) {
        c.pos = 0;
        fail(c, "record count " + std::to_string(count) + " cannot fit in the " +
                    std::to_string(size) + "-byte file");
    }
    if (!c.failed) set.records.reserve(count);
    for (uint32_t i = 0; i < count && !c.failed; ++i) {
        Record r;
        bool wide[stringFieldCount] = {};
        r.function = takeU32(c, "function");
        r.kind = takeU32(c, "kind");
        r.page = takeU32(c, "page");
        r.altText = takeString(c, "altText", &wide[strAltText]);
        r.script = takeString(c, "script", &wide[strScript]);
        r.image = takeString(c, "image", &wide[strImage]);
        r.flagA = takeU32(c, "flagA");
        r.flagB = takeU32(c, "flagB");
        r.caption = takeString(c, "caption", &wide[strCaption]);
        r.param1 = takeU32(c, "param1");
        r.oemCode = takeU32(c, "oemCode");
        r.hotkey = takeU32(c, "hotkey");
        r.param4 = takeU32(c, "param4");
        r.param5 = takeU32(c, "param5");
        r.format = takeString(c, "format", &wide[strFormat]);
        r.extra = takeU32(c, "extra");
        r.left = takeI32(c, "left");
        r.top = takeI32(c, "top");
        r.right = takeI32(c, "right");
        r.bottom = takeI32(c, "bottom");
        if (c.failed) {
            c.what = "record " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                     c.what;
            break;
        }
        for (int f = 0; f < stringFieldCount; ++f)
            if (wide[f]) r.wideMask |= 1u << f;
        set.records.push_back(std::move(r));
    }
    for (size_t i = 0; i < colourCount && !c.failed; ++i) set.colours[i] = takeU32(c, "colour table");
    if (c.failed) {
        if (error) *error = "offset " + std::to_string(c.failPos) + ": " + c.what;
        return false;
    }
    set.trailing.assign(data + c.pos, data + size);
    *out = std::move(set);
    return true;
}

bool write(const ScreenSet& set, std::vector<uint8_t>* out, std::string* error) {
    for (size_t i = 0; i < set.records.size(); ++i) {
        for (int f = 0; f < stringFieldCount; ++f) {
            if (stringField(set.records[i], f)->size() > maxStringLength) {
                if (error)
                    *error = "record " + std::to_string(i + 1) + ": " + stringFieldName(f) +
                             " is longer than " + std::to_string(maxStringLength) + " bytes";
                return false;
            }
        }
    }
    if (set.records.size() > 0xFFFFFFFFu) {
        if (error) *error = "too many records";
        return false;
    }
    std::vector<uint8_t> b;
    putU32(b, uint32_t(set.records.size()));
    for (const Record& r : set.records) {
        auto wide = [&](int f) { return (r.wideMask >> f & 1) != 0; };
        putU32(b, r.function);
        putU32(b, r.kind);
        putU32(b, r.page);
        putString(b, r.altText, wide(strAltText));
        putString(b, r.script, wide(strScript));
        putString(b, r.image, wide(strImage));
        putU32(b, r.flagA);
        putU32(b, r.flagB);
        putString(b, r.caption, wide(strCaption));
        putU32(b, r.param1);
        putU32(b, r.oemCode);
        putU32(b, r.hotkey);
        putU32(b, r.param4);
        putU32(b, r.param5);
        putString(b, r.format, wide(strFormat));
        putU32(b, r.extra);
        putI32(b, r.left);
        putI32(b, r.top);
        putI32(b, r.right);
        putI32(b, r.bottom);
    }
    for (uint32_t colour : set.colours) putU32(b, colour);
    b.insert(b.end(), set.trailing.begin(), set.trailing.end());
    *out = std::move(b);
    return true;
}

}  // namespace setfile
