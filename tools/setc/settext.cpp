#include "settext.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace settext {

using setfile::Record;
using setfile::ScreenSet;

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where the byte has none.
const uint16_t high1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t codePointOf(uint8_t b) {
    if (b >= 0x80 && b < 0xA0) return high1252[b - 0x80];
    return b;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool byteForCodePoint(uint32_t cp, uint8_t* b) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *b = uint8_t(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (high1252[i] != 0 && high1252[i] == cp) {
            *b = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

// One UTF-8 sequence at s[*i]; false on a malformed or overlong sequence.
bool nextCodePoint(const std::string& s, size_t* i, uint32_t* cp) {
    uint8_t b = uint8_t(s[*i]);
    int extra;
    uint32_t v, min;
    if (b < 0x80) { *cp = b; ++*i; return true; }
    if ((b & 0xE0) == 0xC0) { extra = 1; v = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { extra = 2; v = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { extra = 3; v = b & 0x07; min = 0x10000; }
    else return false;
    if (s.size() - *i <= size_t(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
        uint8_t c = uint8_t(s[*i + k]);
        if ((c & 0xC0) != 0x80) return false;
        v = v << 6 | (c & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    *i += extra + 1;
    *cp = v;
    return true;
}

std::string hexByte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    return buf;
}

std::string quote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char b : bytes) {
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) out += hexByte(b);
            else if (b < 0x80) out += char(b);
            else if (codePointOf(b) == 0) out += hexByte(b);
            else appendUtf8(out, codePointOf(b));
        }
    }
    return out + "\"";
}

std::string dec(uint32_t v) { return std::to_string(v); }
std::string sdec(int32_t v) { return std::to_string(v); }
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}
// Small numbers read best in decimal, bit patterns such as 0xCDCD in hex.
std::string word(uint32_t v) { return v < 0x1000 ? dec(v) : hex(v); }

bool hasStyle(const Record& r) { return r.flagB == 0 || r.flagB == 1; }

// Default texts of the two record styles; only meaningful when hasStyle().
std::string defaultAltText(const Record& r) { return r.flagB == 0 ? "Text" : "None"; }
std::string defaultCaption(const Record& r) {
    if (r.flagB == 0) return "Text";
    return r.hotkey == 0xFFFF || r.hotkey == 0xFFFFFFFFu ? "None" : "Label";
}
std::string defaultFormat(const Record& r) { return r.flagB == 0 ? "%4.4f" : "%+.4f"; }
const char* const defaultImage = "None";
const char* const defaultScript = "None\r\n";

std::string recordLine(const Record& r) {
    std::string line = "  ";
    const char* name = setfile::kindName(r.kind);
    line += name ? name : dec(r.kind);
    line += " function=" + (r.function == 0xFFFFFFFFu ? std::string("-1") : dec(r.function));
    if (r.oemCode) line += " oemCode=" + dec(r.oemCode);
    if (r.hotkey) line += " hotkey=" + (r.hotkey < 0x100 ? dec(r.hotkey) : hex(r.hotkey));
    line += " rect=" + sdec(r.left) + "," + sdec(r.top) + "," + sdec(r.right) + "," + sdec(r.bottom);
    if (r.flagA) line += " flagA=" + word(r.flagA);
    if (r.flagB) line += " flagB=" + word(r.flagB);
    bool styled = hasStyle(r);
    if (!styled || r.altText != defaultAltText(r)) line += " altText=" + quote(r.altText);
    if (!styled || r.caption != defaultCaption(r)) line += " caption=" + quote(r.caption);
    if (!styled || r.format != defaultFormat(r)) line += " format=" + quote(r.format);
    if (r.param1) line += " param1=" + word(r.param1);
    if (r.param4) line += " param4=" + word(r.param4);
    if (r.param5) line += " param5=" + word(r.param5);
    if (r.extra) line += " extra=" + word(r.extra);
    if (r.image != defaultImage) line += " image=" + quote(r.image);
    if (r.script != defaultScript) line += " script=" + quote(r.script);
    if (r.wideMask) {
        std::string names;
        for (int f = 0; f < setfile::stringFieldCount; ++f)
            if (r.wideMask >> f & 1) names += (names.empty() ? "" : ",") + std::string(setfile::stringFieldName(f));
        line += " wide=" + names;
    }
    return line + "\n";
}

// ---- parsing ----------------------------------------------------------------

struct Line {
    const std::string* text;
    size_t pos;
    int number;
    std::string error;
};

void skipBlanks(Line& l) {
    while (l.pos < l.text->size() && ((*l.text)[l.pos] == ' ' || (*l.text)[l.pos] == '\t')) ++l.pos;
}

bool atEnd(Line& l) {
    skipBlanks(l);
    return l.pos >= l.text->size();
}

std::string bareWord(Line& l) {
    skipBlanks(l);
    size_t start = l.pos;
    while (l.pos < l.text->size() && (*l.text)[l.pos] != ' ' && (*l.text)[l.pos] != '\t' &&
           (*l.text)[l.pos] != '=')
        ++l.pos;
    return l.text->substr(start, l.pos - start);
}

// Source text quoted in a message: control bytes escaped and cut after a few
// dozen bytes, so a binary or huge input still gives a one-line error.
std::string shown(const std::string& text) {
    const size_t maxShown = 40;
    size_t end = text.size() <= maxShown ? text.size() : maxShown;
    while (end < text.size() && end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    std::string out;
    for (size_t i = 0; i < end; ++i) {
        uint8_t b = uint8_t(text[i]);
        out += b < 0x20 || b == 0x7F ? hexByte(b) : std::string(1, char(b));
    }
    return end < text.size() ? out + "..." : out;
}

bool setError(Line& l, const std::string& what) {
    if (l.error.empty()) l.error = "line " + std::to_string(l.number) + ": " + what;
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string at the cursor, unescaped and turned into Windows-1252.
bool quotedString(Line& l, std::string* bytes) {
    const std::string& t = *l.text;
    if (l.pos >= t.size() || t[l.pos] != '"') return setError(l, "expected a quoted string");
    ++l.pos;
    std::string utf8;  // escapes of raw bytes are kept apart from the text
    std::string out;
    auto flush = [&]() {
        std::string converted, why;
        if (!utf8ToCp1252(utf8, &converted, &why)) return setError(l, why);
        out += converted;
        utf8.clear();
        return true;
    };
    for (;;) {
        if (l.pos >= t.size()) return setError(l, "unterminated string");
        char c = t[l.pos++];
        if (c == '"') break;
        if (c != '\\') {
            utf8 += c;
            continue;
        }
        if (l.pos >= t.size()) return setError(l, "unterminated string");
        char e = t[l.pos++];
        switch (e) {
        case '\\': utf8 += '\\'; break;
        case '"': utf8 += '"'; break;
        case 'r': utf8 += '\r'; break;
        case 'n': utf8 += '\n'; break;
        case 't': utf8 += '\t'; break;
        case 'x': {
            int hi = l.pos < t.size() ? hexDigit(t[l.pos]) : -1;
            int lo = l.pos + 1 < t.size() ? hexDigit(t[l.pos + 1]) : -1;
            if (hi < 0 || lo < 0) return setError(l, "\\x needs two hex digits");
            l.pos += 2;
            if (!flush()) return false;
            out += char(hi * 16 + lo);
            break;
        }
        default: return setError(l, "unknown escape \\" + shown(std::string(1, e)));
        }
    }
    if (!flush()) return false;
    *bytes = out;
    return true;
}

// A number: decimal or 0x hex, optionally negative (stored as two's complement).
bool number(Line& l, const std::string& text, int64_t lo, int64_t hi, int64_t* v) {
    const char* s = text.c_str();
    bool neg = *s == '-';
    if (neg) ++s;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s) return setError(l, "expected a number, got '" + shown(text) + "'");
    int64_t value = 0;
    for (; *s; ++s) {
        int d = hexDigit(*s);
        if (d < 0 || d >= base) return setError(l, "expected a number, got '" + shown(text) + "'");
        value = value * base + d;
        if (value > 0xFFFFFFFFLL) return setError(l, "number out of range: " + shown(text));
    }
    if (neg) value = -value;
    if (value < lo || value > hi) return setError(l, "number out of range: " + shown(text));
    *v = value;
    return true;
}

bool u32Value(Line& l, const std::string& text, uint32_t* out) {
    int64_t v;
    if (!number(l, text, INT32_MIN, 0xFFFFFFFFLL, &v)) return false;
    *out = uint32_t(v < 0 ? v + 0x100000000LL : v);
    return true;
}

bool rectValue(Line& l, const std::string& text, Record* r) {
    int32_t* parts[4] = {&r->left, &r->top, &r->right, &r->bottom};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        if ((i < 3) != (comma != std::string::npos))
            return setError(l, "rect needs four numbers: left,top,right,bottom");
        std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
        int64_t v;
        if (!number(l, part, INT32_MIN, INT32_MAX, &v)) return false;
        *parts[i] = int32_t(v);
        start = comma + 1;
    }
    return true;
}

bool wideValue(Line& l, const std::string& text, Record* r) {
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
        int f = 0;
        while (f < setfile::stringFieldCount && name != setfile::stringFieldName(f)) ++f;
        if (f == setfile::stringFieldCount) return setError(l, "wide names an unknown string field '" + shown(name) + "'");
        r->wideMask |= 1u << f;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

enum Field {
    fFunction, fOemCode, fHotkey, fRect, fFlagA, fFlagB, fAltText, fCaption, fFormat, fParam1,
    fParam4, fParam5, fExtra, fImage, fScript, fWide, fieldCount
};
const char* const fieldNames[fieldCount] = {
    "function", "oemCode", "hotkey", "rect",   "flagA",  "flagB", "altText", "caption",
    "format",   "param1",  "param4", "param5", "extra", "image", "script",  "wide",
};

bool recordFromLine(Line& l, uint32_t kind, uint32_t page, Record* out) {
    Record r;
    r.kind = kind;
    r.page = page;
    bool seen[fieldCount] = {};
    const std::string* strings[fieldCount] = {};
    std::string texts[fieldCount];
    while (!atEnd(l)) {
        std::string name = bareWord(l);
        int f = 0;
        while (f < fieldCount && name != fieldNames[f]) ++f;
        if (f == fieldCount) return setError(l, "unknown field '" + shown(name) + "'");
        if (seen[f]) return setError(l, "field '" + name + "' given twice");
        seen[f] = true;
        if (l.pos >= l.text->size() || (*l.text)[l.pos] != '=') return setError(l, "expected '=' after " + name);
        ++l.pos;
        bool isString = f == fAltText || f == fCaption || f == fFormat || f == fImage || f == fScript;
        if (isString) {
            if (!quotedString(l, &texts[f])) return false;
            strings[f] = &texts[f];
            continue;
        }
        std::string value = bareWord(l);
        bool ok = true;
        switch (f) {
        case fFunction: ok = u32Value(l, value, &r.function); break;
        case fOemCode: ok = u32Value(l, value, &r.oemCode); break;
        case fHotkey: ok = u32Value(l, value, &r.hotkey); break;
        case fRect: ok = rectValue(l, value, &r); break;
        case fFlagA: ok = u32Value(l, value, &r.flagA); break;
        case fFlagB: ok = u32Value(l, value, &r.flagB); break;
        case fParam1: ok = u32Value(l, value, &r.param1); break;
        case fParam4: ok = u32Value(l, value, &r.param4); break;
        case fParam5: ok = u32Value(l, value, &r.param5); break;
        case fExtra: ok = u32Value(l, value, &r.extra); break;
        case fWide: ok = wideValue(l, value, &r); break;
        }
        if (!ok) return false;
    }
    if (!seen[fRect]) return setError(l, "record has no rect");
    // Style defaults depend on flagB and hotkey, so they are filled in last.
    bool styled = hasStyle(r);
    auto text = [&](int f, const std::string& fallback, const char* name) {
        if (strings[f]) return *strings[f];
        if (!styled) setError(l, std::string(name) + " must be given when flagB is not 0 or 1");
        return fallback;
    };
    r.altText = text(fAltText, defaultAltText(r), "altText");
    r.caption = text(fCaption, defaultCaption(r), "caption");
    r.format = text(fFormat, defaultFormat(r), "format");
    if (!l.error.empty()) return false;
    r.image = strings[fImage] ? *strings[fImage] : defaultImage;
    r.script = strings[fScript] ? *strings[fScript] : defaultScript;
    for (int f = 0; f < setfile::stringFieldCount; ++f) {
        if (setfile::stringField(r, f)->size() > setfile::maxStringLength)
            return setError(l, std::string(setfile::stringFieldName(f)) + " is longer than 65535 bytes");
    }
    *out = std::move(r);
    return true;
}

}  // namespace

std::string cp1252ToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        uint32_t cp = codePointOf(b);
        appendUtf8(out, cp == 0 && b != 0 ? 0xFFFD : cp);
    }
    return out;
}

bool utf8ToCp1252(const std::string& text, std::string* bytes, std::string* error) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        if (!nextCodePoint(text, &i, &cp)) {
            if (error) *error = "invalid UTF-8 in string";
            return false;
        }
        uint8_t b;
        if (!byteForCodePoint(cp, &b)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "character U+%04X has no Windows-1252 byte", cp);
            if (error) *error = buf;
            return false;
        }
        out += char(b);
    }
    *bytes = out;
    return true;
}

std::string decompile(const ScreenSet& set) {
    std::string out =
        "# Screen set, setc text form. One record per line: kind, then fields by name.\n"
        "# Left-out fields hold defaults: 0; image \"None\"; script \"None\\r\\n\"; altText,\n"
        "# caption and format the texts of the record style in flagB. Strings are UTF-8,\n"
        "# stored as Windows-1252; escapes \\\\ \\\" \\r \\n \\t \\xHH.\n";
    bool first = true;
    uint32_t page = 0;
    for (const Record& r : set.records) {
        if (first || r.page != page) {
            out += "\npage " + dec(r.page) + "\n";
            page = r.page;
            first = false;
        }
        out += recordLine(r);
    }
    out += "\ncolours";
    for (uint32_t c : set.colours) out += " " + hex(c);
    out += "\n";
    if (!set.trailing.empty()) {
        out += "trailing ";
        for (uint8_t b : set.trailing) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%02X", b);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

bool compile(const std::string& text, ScreenSet* out, std::string* error) {
    ScreenSet set;
    bool havePage = false, haveColours = false, haveTrailing = false;
    uint32_t page = 0;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string lineText = text.substr(start, end - start);
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        start = end + 1;
        ++lineNumber;
        Line l{&lineText, 0, lineNumber, std::string()};
        if (atEnd(l) || lineText[l.pos] == '#') continue;
        std::string head = bareWord(l);
        bool ok = true;
        if (head == "page") {
            uint32_t p;
            ok = u32Value(l, bareWord(l), &p) && (atEnd(l) || setError(l, "junk after page number"));
            page = p;
            havePage = true;
        } else if (head == "colours") {
            if (haveColours) ok = setError(l, "colours given twice");
            for (size_t i = 0; ok && i < setfile::colourCount; ++i) {
                std::string v = bareWord(l);
                if (v.empty()) ok = setError(l, "colours needs ten values");
                else ok = u32Value(l, v, &set.colours[i]);
            }
            if (ok && !atEnd(l)) ok = setError(l, "colours needs ten values");
            haveColours = true;
        } else if (head == "trailing") {
            if (haveTrailing) ok = setError(l, "trailing given twice");
            std::string hexText = bareWord(l);
            if (ok && (hexText.size() % 2 != 0 || !atEnd(l))) ok = setError(l, "trailing needs hex byte pairs");
            for (size_t i = 0; ok && i < hexText.size(); i += 2) {
                int hi = hexDigit(hexText[i]), lo = hexDigit(hexText[i + 1]);
                if (hi < 0 || lo < 0) ok = setError(l, "trailing needs hex byte pairs");
                else set.trailing.push_back(uint8_t(hi * 16 + lo));
            }
            haveTrailing = true;
        } else {
            uint32_t kind = 0;
            if (!setfile::kindFromName(head, &kind)) {
                int64_t v;
                Line probe{&lineText, 0, lineNumber, std::string()};
                if (head.empty() || head[0] < '0' || head[0] > '9' ||
                    !number(probe, head, 0, 0xFFFFFFFFLL, &v))
                    ok = setError(l, "unknown record kind or keyword '" + shown(head) + "'");
                else
                    kind = uint32_t(v);
            }
            if (ok && !havePage) ok = setError(l, "record before the first page line");
            Record r;
            if (ok && (ok = recordFromLine(l, kind, page, &r))) set.records.push_back(std::move(r));
        }
        if (!ok) {
            if (error) *error = l.error;
            return false;
        }
    }
    if (!haveColours) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": no colours line";
        return false;
    }
    *out = std::move(set);
    return true;
}

}  // namespace settext
