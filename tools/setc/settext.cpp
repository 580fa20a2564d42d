#include "settext.h"

#include <cstdint>
#include <type_traits>

#include "setkinds.h"

namespace settext {

using setfile::Field;
using setfile::FieldInfo;
using setfile::Record;
using setfile::ScreenSet;
using setfile::TextShow;

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where the byte has none.
const uint16_t high1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Below 0x80 and from 0xA0 up, a byte is the code point with the same value, e.g. 0x41 gives 0x41
// and 0xE9 gives 0xE9. Only 0x80..0x9F go through the table, and a result of 0 there means the
// byte has no character.
uint32_t codePointOf(uint8_t b)
{
    if (b >= 0x80 && b < 0xA0)
        return high1252[b - 0x80];
    return b;
}

// Callers here pass only codePointOf results (uint16_t table entries or bytes) or 0xFFFD, all
// below 0x10000, so one to three bytes suffice. Example: 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string &out, uint32_t cp)
{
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

// This is the inverse of codePointOf. Code points 0x80..0x9F are not accepted as themselves: they
// are found only as table entries, so a code point maps back only to a byte whose codePointOf
// gives it. Zero entries are skipped, so a byte without a character is never chosen.
bool byteForCodePoint(uint32_t cp, uint8_t *b)
{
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
bool nextCodePoint(const std::string &s, size_t *i, uint32_t *cp)
{
    // The lead byte fixes the sequence length and the smallest value that length may encode. That
    // lower bound is what rejects overlong forms, e.g. 0xC0 0x80 for U+0000.
    uint8_t b = uint8_t(s[*i]);
    int extra;
    uint32_t v, min;
    if (b < 0x80) {
        *cp = b;
        ++*i;
        return true;
    }
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        v = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        v = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        v = b & 0x07;
        min = 0x10000;
    } else
        return false;
    // At least extra+1 bytes must remain from *i onward; with fewer, the sequence is truncated.
    if (s.size() - *i <= size_t(extra))
        return false;
    for (int k = 1; k <= extra; ++k) {
        uint8_t c = uint8_t(s[*i + k]);
        if ((c & 0xC0) != 0x80)
            return false;
        v = v << 6 | (c & 0x3F);
    }
    // Values above U+10FFFF and the surrogate range are not characters. In every failure case *i
    // is left unmoved.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    *i += extra + 1;
    *cp = v;
    return true;
}

// v in upper-case hex, at least `digits` digits.
std::string hexDigits(uint32_t v, size_t digits)
{
    std::string out;
    // The loop is a do-while, so 0 still gives one digit. Example: hexDigits(0x1A, 4) gives
    // "001A", and hexDigits(0x831, 1) gives "831".
    do {
        out.insert(out.begin(), "0123456789ABCDEF"[v & 0xF]);
        v >>= 4;
    } while (v || out.size() < digits);
    return out;
}

std::string hexByte(uint8_t b) { return "\\x" + hexDigits(b, 2); }

// Writes Windows-1252 bytes as a UTF-8 string literal that quotedString reads back. Controls, DEL
// and bytes in 0x80..0x9F without a character become \xHH. Every other high byte becomes its UTF-8
// character.
std::string quote(const std::string &bytes)
{
    std::string out = "\"";
    for (unsigned char b : bytes) {
        switch (b) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20 || b == 0x7F)
                out += hexByte(b);
            else if (b < 0x80)
                out += char(b);
            else if (codePointOf(b) == 0)
                out += hexByte(b);
            else
                appendUtf8(out, codePointOf(b));
        }
    }
    return out + "\"";
}

std::string dec(int64_t v) { return std::to_string(v); }

// Below these a key code and a word read best in decimal; above, a page key
// (0x800 + key) and a bit pattern such as 0xCDCD read best in hex.
constexpr uint32_t decimalKeyLimit = 0x100;
constexpr uint32_t decimalWordLimit = 0x1000;

// Only flagB values 0 and 1 select a style with default texts. Any other value makes defaultText
// fail, so that record writes its string fields in full.
bool hasStyle(const Record &r) { return r.flagB == 0 || r.flagB == 1; }

// The text that string field `f` holds when its line leaves it out: fixed
// for image and script, the record style's (flagB) for the others. False
// when that depends on a style and the record has none.
bool defaultText(const Record &r, Field f, std::string *text)
{
    switch (f) {
    case Field::image:
        *text = setfile::noneText;
        return true;
    case Field::script:
        *text = setfile::noneScript;
        return true;
    default:
        break;
    }
    // Image and script defaults are fixed, so they are handled above this point and need no style.
    if (!hasStyle(r))
        return false;
    bool plain = r.flagB == 0;
    switch (f) {
    case Field::altText:
        *text = plain ? setfile::styleText : setfile::noneText;
        break;
    case Field::caption:
        *text = plain                            ? setfile::styleText
                : setfile::isNoKeyMark(r.hotkey) ? setfile::noneText
                                                 : setfile::styleLabel;
        break;
    case Field::format:
        *text = plain ? "%4.4f" : "%+.4f";
        break;
    default:
        return false;
    }
    return true;
}

// How a number field is written: "" when its line leaves it out.
std::string shownNumber(TextShow show, int64_t v)
{
    switch (show) {
    case TextShow::minusOne:
        // minusOne always gives text, even "0", so such a field is never left out. Only 0xFFFFFFFF
        // gets the short form "-1".
        return v == 0xFFFFFFFFLL ? "-1" : dec(v);
    case TextShow::dec:
        return v ? dec(v) : "";
    case TextShow::key:
        // Example: 65 is written "65", while the page key 0x831 is at or above 0x100 and is
        // written "0x831".
        return !v ? "" : v < decimalKeyLimit ? dec(v) : hexNumber(uint32_t(v));
    case TextShow::word:
        // Example: 4095 is written in decimal, and 0xCDCD is at or above 0x1000 and is written
        // "0xCDCD".
        return !v ? "" : v < decimalWordLimit ? dec(v) : hexNumber(uint32_t(v));
    default:
        return "";
    }
}

// Keywords of the text form beside the field names: the item that lists the
// strings kept in the long form, and the lines after the records.
constexpr char wideName[] = "wide";
constexpr char coloursWord[] = "colours";
constexpr char trailingWord[] = "trailing";
const char *const pageWord = setfile::fieldOf(Field::page).textName;

// Computed at compile time so recordLine can size its item array to hold one slot per text place.
constexpr int lastTextPlace = [] {
    int last = 0;
    for (const FieldInfo &f : setfile::fieldInfos)
        if (f.textPlace > last)
            last = f.textPlace;
    return last;
}();

std::string recordLine(const Record &r)
{
    // Items sit by textPlace, not by field order, so the line's item order is the table's. All
    // rect fields share one place and join there with commas. Any other field assigns its whole
    // item.
    std::string items[lastTextPlace + 1];
    setfile::forEachField(r, [&](Field f, const auto &value) {
        const FieldInfo &info = setfile::fieldOf(f);
        std::string &item = items[info.textPlace];
        std::string name = info.textName ? info.textName : "";
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            std::string fallback;
            // A string is left out only when it equals a known default. With no style, defaultText
            // fails, and the string is always written.
            if (!defaultText(r, f, &fallback) || value != fallback)
                item = " " + name + "=" + quote(value);
        } else if (info.show == TextShow::rect) {
            item += (item.empty() ? " " + name + "=" : ",") + dec(value);
        } else {
            std::string shown = shownNumber(info.show, value);
            if (!shown.empty())
                item = " " + name + "=" + shown;
        }
    });
    std::string line = "  ";
    const char *kind = setfile::kindName(r.kind);
    // An unnamed kind is written as its decimal number; parseRecordLine accepts that number back.
    line += kind ? kind : dec(r.kind);
    for (const std::string &item : items)
        line += item;
    std::string wide;
    // The wide item lists, by text name, every string field whose bit is set in wideMask.
    for (int i = 0; i < setfile::fieldCount; ++i)
        if (setfile::fieldInfos[i].type == setfile::FieldType::text &&
            r.wideMask & setfile::wideBit(Field(i)))
            wide += (wide.empty() ? "" : ",") + std::string(setfile::fieldInfos[i].textName);
    if (!wide.empty())
        line += " " + std::string(wideName) + "=" + wide;
    return line + "\n";
}

// ---- parsing ----------------------------------------------------------------

struct Line {
    // The line's text is not owned; it must outlive the Line. pos is the read cursor, number is
    // used only in messages, and error holds the first message set.
    const std::string *text;
    size_t pos;
    int number;
    std::string error;
};

void skipBlanks(Line &l)
{
    while (l.pos < l.text->size() && ((*l.text)[l.pos] == ' ' || (*l.text)[l.pos] == '\t'))
        ++l.pos;
}

bool atEnd(Line &l)
{
    skipBlanks(l);
    return l.pos >= l.text->size();
}

// Stops at a blank or '=', so "rect=1,2" gives "rect" and leaves the cursor on '='. It returns ""
// at the end of the line.
std::string bareWord(Line &l)
{
    skipBlanks(l);
    size_t start = l.pos;
    while (l.pos < l.text->size() && (*l.text)[l.pos] != ' ' && (*l.text)[l.pos] != '\t' &&
           (*l.text)[l.pos] != '=')
        ++l.pos;
    return l.text->substr(start, l.pos - start);
}

// Source text quoted in a message: control bytes escaped and cut after a few
// dozen bytes, so a binary or huge input still gives a one-line error.
std::string shown(const std::string &text)
{
    const size_t maxShown = 40;
    size_t end = text.size() <= maxShown ? text.size() : maxShown;
    // Steps back over UTF-8 continuation bytes so the cut never splits a character. The "..." then
    // shows that text was dropped.
    while (end < text.size() && end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    std::string out;
    for (size_t i = 0; i < end; ++i) {
        uint8_t b = uint8_t(text[i]);
        out += b < 0x20 || b == 0x7F ? hexByte(b) : std::string(1, char(b));
    }
    return end < text.size() ? out + "..." : out;
}

bool setError(Line &l, const std::string &what)
{
    // Only the first message is kept, so an outer check cannot hide the cause found deeper.
    // Returning false lets callers write return setError(...).
    if (l.error.empty())
        l.error = "line " + std::to_string(l.number) + ": " + what;
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted string at the cursor, unescaped and turned into Windows-1252.
bool quotedString(Line &l, std::string *bytes)
{
    // The cursor must be on the opening quote; bareWord stopped at '=' and recordFromLine stepped
    // past it, so no blanks are skipped.
    const std::string &t = *l.text;
    if (l.pos >= t.size() || t[l.pos] != '"')
        return setError(l, "expected a quoted string");
    ++l.pos;
    std::string utf8; // escapes of raw bytes are kept apart from the text
    std::string out;
    // Converts the text gathered so far from UTF-8 and empties the buffer, so each \x byte lands
    // in out unconverted, at its place. Example: "a\x80b" converts "a", appends byte 0x80 raw,
    // then converts "b" at the end.
    auto flush = [&]() {
        std::string converted, why;
        if (!utf8ToCp1252(utf8, &converted, &why))
            return setError(l, why);
        out += converted;
        utf8.clear();
        return true;
    };
    for (;;) {
        if (l.pos >= t.size())
            return setError(l, "unterminated string");
        char c = t[l.pos++];
        if (c == '"')
            break;
        if (c != '\\') {
            utf8 += c;
            continue;
        }
        if (l.pos >= t.size())
            return setError(l, "unterminated string");
        char e = t[l.pos++];
        switch (e) {
        case '\\':
            utf8 += '\\';
            break;
        case '"':
            utf8 += '"';
            break;
        case 'r':
            utf8 += '\r';
            break;
        case 'n':
            utf8 += '\n';
            break;
        case 't':
            utf8 += '\t';
            break;
        case 'x': {
            int hi = l.pos < t.size() ? hexDigit(t[l.pos]) : -1;
            int lo = l.pos + 1 < t.size() ? hexDigit(t[l.pos + 1]) : -1;
            if (hi < 0 || lo < 0)
                return setError(l, "\\x needs two hex digits");
            l.pos += 2;
            if (!flush())
                return false;
            // hi and lo are each 0..15, so the value fits one byte.
            out += char(hi * 16 + lo);
            break;
        }
        default:
            return setError(l, "unknown escape \\" + shown(std::string(1, e)));
        }
    }
    if (!flush())
        return false;
    *bytes = out;
    return true;
}

// A number: decimal or 0x hex, optionally negative (stored as two's complement).
bool number(Line &l, const std::string &text, int64_t lo, int64_t hi, int64_t *v)
{
    const char *s = text.c_str();
    // A leading '+' is not accepted. "-" alone and "0x" alone leave nothing to read and fail as
    // non-numbers.
    bool neg = *s == '-';
    if (neg)
        ++s;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s)
        return setError(l, "expected a number, got '" + shown(text) + "'");
    int64_t value = 0;
    for (; *s; ++s) {
        int d = hexDigit(*s);
        if (d < 0 || d >= base)
            return setError(l, "expected a number, got '" + shown(text) + "'");
        value = value * base + d;
        // The magnitude is capped at 0xFFFFFFFF while digits are read, so value*base+d never
        // overflows int64_t.
        if (value > 0xFFFFFFFFLL)
            return setError(l, "number out of range: " + shown(text));
    }
    if (neg)
        value = -value;
    if (value < lo || value > hi)
        return setError(l, "number out of range: " + shown(text));
    *v = value;
    return true;
}

bool u32Value(Line &l, const std::string &text, uint32_t *out)
{
    int64_t v;
    if (!number(l, text, INT32_MIN, 0xFFFFFFFFLL, &v))
        return false;
    *out = uint32_t(v < 0 ? v + 0x100000000LL : v);
    return true;
}

// The four rect fields are one item, "rect=left,top,right,bottom".
constexpr int rectFieldCount = 4;
// rectValue takes the int32 fields, in field order, as the four rect parts. This check proves at
// compile time that there are exactly four of them and that they are exactly the rect fields.
constexpr bool rectFieldsAreTheInt32s = [] {
    int rects = 0;
    for (const FieldInfo &f : setfile::fieldInfos) {
        if ((f.show == TextShow::rect) != (f.type == setfile::FieldType::i32))
            return false;
        rects += f.show == TextShow::rect;
    }
    return rects == rectFieldCount;
}();
static_assert(rectFieldsAreTheInt32s, "the rect item is the four int32 fields");
// The first rect field. itemField returns it for the rect name, so seen[rectItem] records whether
// rect was given.
constexpr int rectItem = [] {
    int i = 0;
    while (setfile::fieldInfos[i].show != TextShow::rect)
        ++i;
    return i;
}();

bool rectValue(Line &l, const std::string &text, Record *r)
{
    // The parts are filled in forEachField order, which is left, top, right, bottom as far as the
    // field table lists them so.
    int32_t *parts[rectFieldCount] = {};
    std::string names;
    int n = 0;
    setfile::forEachField(*r, [&](Field f, auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int32_t>) {
            parts[n++] = &value;
            names += (names.empty() ? "" : ",") + std::string(setfile::fieldOf(f).name);
        }
    });
    size_t start = 0;
    for (int i = 0; i < rectFieldCount; ++i) {
        bool last = i == rectFieldCount - 1;
        size_t comma = text.find(',', start);
        // Each of the first three parts must end at a comma and the last must not have one.
        // Example: "1,2,3" fails at the third part, and "1,2,3,4,5" fails at the fourth.
        if (last == (comma != std::string::npos))
            return setError(l, std::string(setfile::fieldInfos[rectItem].textName) +
                                   " needs four numbers: " + names);
        std::string part = text.substr(start, last ? std::string::npos : comma - start);
        int64_t v;
        if (!number(l, part, INT32_MIN, INT32_MAX, &v))
            return false;
        *parts[i] = int32_t(v);
        start = comma + 1;
    }
    return true;
}

// Walks the record's uint32 fields to find the one stored for `field`. It returns nullptr when
// `field` is not a uint32 field.
uint32_t *u32Field(Record &r, Field field)
{
    uint32_t *found = nullptr;
    setfile::forEachField(r, [&](Field f, auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, uint32_t>)
            if (f == field)
                found = &value;
    });
    return found;
}

// The field that the item `name` sets (the first rect field for rect), or -1.
int itemField(const std::string &name)
{
    for (int i = 0; i < setfile::fieldCount; ++i) {
        const FieldInfo &f = setfile::fieldInfos[i];
        // Kind comes from the line's head and page from the page lines, so neither can be set as
        // an item.
        if (f.show != TextShow::kind && f.show != TextShow::page && name == f.textName)
            return i;
    }
    return -1;
}

bool wideValue(Line &l, const std::string &text, Record *r)
{
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // Every comma-separated name must be a string field; an empty name, as in "a,,b", fails. A
        // name given twice only sets its bit again.
        std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
        int f = itemField(name);
        if (f < 0 || setfile::fieldInfos[f].type != setfile::FieldType::text)
            return setError(l, std::string(wideName) + " names an unknown string field '" +
                                   shown(name) + "'");
        r->wideMask |= setfile::wideBit(Field(f));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool recordFromLine(Line &l, uint32_t kind, uint32_t page, Record *out)
{
    Record r;
    r.kind = kind;
    r.page = page;
    const int wideItem = setfile::fieldCount; // the one item that is no field
    // seen has one extra slot for the wide item, which has no field index, so a second wide item
    // is caught like any duplicate field.
    bool seen[setfile::fieldCount + 1] = {};
    std::string texts[setfile::fieldCount];
    while (!atEnd(l)) {
        std::string name = bareWord(l);
        int f = name == wideName ? wideItem : itemField(name);
        if (f < 0)
            return setError(l, "unknown field '" + shown(name) + "'");
        if (seen[f])
            return setError(l, "field '" + name + "' given twice");
        seen[f] = true;
        if (l.pos >= l.text->size() || (*l.text)[l.pos] != '=')
            return setError(l, "expected '=' after " + name);
        ++l.pos;
        // String values are only gathered into texts here. They are applied after the loop, once
        // flagB and hotkey are final.
        if (f != wideItem && setfile::fieldInfos[f].type == setfile::FieldType::text) {
            if (!quotedString(l, &texts[f]))
                return false;
            continue;
        }
        std::string value = bareWord(l);
        bool ok = f == wideItem ? wideValue(l, value, &r)
                  : setfile::fieldInfos[f].show == TextShow::rect
                      ? rectValue(l, value, &r)
                      : u32Value(l, value, u32Field(r, Field(f)));
        if (!ok)
            return false;
    }
    // Every other field may be left out and take its default, but rect must be given.
    if (!seen[rectItem])
        return setError(l, std::string("record has no ") + setfile::fieldInfos[rectItem].textName);
    // Style defaults depend on flagB and hotkey, so the strings are filled in last.
    setfile::forEachField(r, [&](Field f, auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            if (seen[int(f)])
                value = std::move(texts[int(f)]);
            else if (!defaultText(r, f, &value))
                setError(l, std::string(setfile::fieldOf(f).textName) +
                                " must be given when flagB is not 0 or 1");
        }
    });
    if (!l.error.empty())
        return false;
    // The length limit is checked after defaults are filled in, so both given and default strings
    // are counted.
    setfile::forEachField(r, [&](Field f, const auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
            if (value.size() > setfile::maxStringLength)
                setError(l, std::string(setfile::fieldOf(f).textName) + " is longer than " +
                                std::to_string(setfile::maxStringLength) + " bytes");
    });
    if (!l.error.empty())
        return false;
    *out = std::move(r);
    return true;
}

// What compile() has read so far.
struct Source {
    // set gets records in the order of their lines. page is the page of the last page line, and
    // havePage rejects records placed before any page line. The have flags make colours and
    // trailing once-only, and lineNumber feeds every message.
    ScreenSet set;
    uint32_t page = 0;
    bool havePage = false, haveColours = false, haveTrailing = false;
    int lineNumber = 0;
};

// "page N": the page of the records below it.
bool parsePageLine(Line &l, Source *src)
{
    uint32_t p;
    if (!u32Value(l, bareWord(l), &p))
        return false;
    // Page lines may repeat and go in any order; each later one just replaces the current page.
    if (!atEnd(l))
        return setError(l, "junk after " + std::string(pageWord) + " number");
    src->page = p;
    src->havePage = true;
    return true;
}

// "colours C1 ... C10": the colour table, once.
bool parseColoursLine(Line &l, Source *src)
{
    static_assert(setfile::colourCount == 10, "the message says ten");
    const std::string wrongCount = std::string(coloursWord) + " needs ten values";
    if (src->haveColours)
        return setError(l, std::string(coloursWord) + " given twice");
    // The flag is set before any value is read, so a second colours line fails even when this one
    // turns out bad.
    src->haveColours = true;
    for (size_t i = 0; i < setfile::colourCount; ++i) {
        std::string v = bareWord(l);
        if (v.empty())
            return setError(l, wrongCount);
        if (!u32Value(l, v, &src->set.colours[i]))
            return false;
    }
    // Exactly colourCount values are accepted. One extra value fails here, and one missing value
    // fails on the empty word above.
    return atEnd(l) || setError(l, wrongCount);
}

// "trailing HEX": the bytes after the colour table, once.
bool parseTrailingLine(Line &l, Source *src)
{
    const std::string notHex = std::string(trailingWord) + " needs hex byte pairs";
    if (src->haveTrailing)
        return setError(l, std::string(trailingWord) + " given twice");
    src->haveTrailing = true;
    // The bytes are one word of hex pairs, so they contain no blanks. An empty word gives zero
    // bytes and still counts as the one trailing line.
    std::string hexText = bareWord(l);
    if (hexText.size() % 2 != 0 || !atEnd(l))
        return setError(l, notHex);
    for (size_t i = 0; i < hexText.size(); i += 2) {
        int hi = hexDigit(hexText[i]), lo = hexDigit(hexText[i + 1]);
        if (hi < 0 || lo < 0)
            return setError(l, notHex);
        src->set.trailing.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

// A record line: its kind by name or number, then its fields.
bool parseRecordLine(Line &l, const std::string &head, Source *src)
{
    uint32_t kind = 0;
    if (!setfile::kindFromName(head, &kind)) {
        int64_t v;
        // A separate Line is used so the number parser's own message is dropped. Any bad head then
        // gets the same "unknown record kind" message.
        Line probe{l.text, 0, l.number, std::string()};
        // A head must start with a digit to be a number, which also rules out negatives and a kind
        // named "-1".
        if (head.empty() || head[0] < '0' || head[0] > '9' ||
            !number(probe, head, 0, 0xFFFFFFFFLL, &v))
            return setError(l, "unknown record kind or keyword '" + shown(head) + "'");
        kind = uint32_t(v);
    }
    // The kind is checked before the page, so a bad kind is reported even when no page line came
    // first.
    if (!src->havePage)
        return setError(l, "record before the first " + std::string(pageWord) + " line");
    Record r;
    if (!recordFromLine(l, kind, src->page, &r))
        return false;
    src->set.records.push_back(std::move(r));
    return true;
}

// One line that is neither blank nor a comment.
bool parseLine(Line &l, Source *src)
{
    std::string head = bareWord(l);
    // Keywords are tested before record kinds, so a word equal to a keyword always starts that
    // kind of line.
    if (head == pageWord)
        return parsePageLine(l, src);
    if (head == coloursWord)
        return parseColoursLine(l, src);
    if (head == trailingWord)
        return parseTrailingLine(l, src);
    return parseRecordLine(l, head, src);
}

} // namespace

// Uses the fewest digits, e.g. 0 gives "0x0" and 0x831 gives "0x831".
std::string hexNumber(uint32_t v) { return "0x" + hexDigits(v, 1); }

std::string cp1252ToUtf8(const std::string &bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        uint32_t cp = codePointOf(b);
        // A byte with no character becomes U+FFFD. Byte 0 also maps to 0, but it stays U+0000,
        // which the b != 0 test tells apart.
        appendUtf8(out, cp == 0 && b != 0 ? 0xFFFD : cp);
    }
    return out;
}

bool isUtf8(const std::string &text)
{
    uint32_t cp;
    for (size_t i = 0; i < text.size();)
        if (!nextCodePoint(text, &i, &cp))
            return false;
    return true;
}

// *bytes is written only on success, and error may be null. Example: "é" (U+00E9) gives byte 0xE9,
// while U+4E2D fails with "character U+4E2D has no Windows-1252 byte".
bool utf8ToCp1252(const std::string &text, std::string *bytes, std::string *error)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        if (!nextCodePoint(text, &i, &cp)) {
            if (error)
                *error = "invalid UTF-8 in string";
            return false;
        }
        uint8_t b;
        if (!byteForCodePoint(cp, &b)) {
            if (error)
                *error = "character U+" + hexDigits(cp, 4) + " has no Windows-1252 byte";
            return false;
        }
        out += char(b);
    }
    *bytes = out;
    return true;
}

std::string decompile(const ScreenSet &set)
{
    // The header lines begin with '#', so compile skips them as comments.
    std::string out =
        "# Screen set, setc text form. One record per line: kind, then fields by name.\n"
        "# Left-out fields hold defaults: 0; image " +
        quote(setfile::noneText) + "; script " + quote(setfile::noneScript) +
        "; altText,\n"
        "# caption and format the texts of the record style in flagB. Strings are UTF-8,\n"
        "# stored as Windows-1252; escapes \\\\ \\\" \\r \\n \\t \\xHH.\n";
    bool first = true;
    uint32_t page = 0;
    for (const Record &r : set.records) {
        // A page line is written whenever the page changes from the previous record, so a set with
        // pages out of order repeats page lines. compile accepts that and keeps the record order.
        if (first || r.page != page) {
            out += "\n" + std::string(pageWord) + " " + dec(r.page) + "\n";
            page = r.page;
            first = false;
        }
        out += recordLine(r);
    }
    // The colours line is always written, since compile requires one. The trailing line appears
    // only when there are bytes.
    out += "\n" + std::string(coloursWord);
    for (uint32_t c : set.colours)
        out += " " + hexNumber(c);
    out += "\n";
    if (!set.trailing.empty()) {
        out += std::string(trailingWord) + " ";
        for (uint8_t b : set.trailing)
            out += hexDigits(b, 2);
        out += "\n";
    }
    return out;
}

bool compile(const std::string &text, ScreenSet *out, std::string *error)
{
    Source src;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Lines split on '\n' with one '\r' dropped, so CRLF text reads the same. A final '\n'
        // does not start an extra empty line.
        std::string lineText = text.substr(start, end - start);
        if (!lineText.empty() && lineText.back() == '\r')
            lineText.pop_back();
        start = end + 1;
        Line l{&lineText, 0, ++src.lineNumber, std::string()};
        // A line is a comment only when '#' is its first non-blank character. A '#' after a field
        // belongs to the field and is not a comment.
        if (atEnd(l) || lineText[l.pos] == '#')
            continue;
        if (!parseLine(l, &src)) {
            if (error)
                *error = l.error;
            return false;
        }
    }
    // The message gives the last line number, since the missing line has no line of its own.
    if (!src.haveColours) {
        if (error)
            *error = "line " + std::to_string(src.lineNumber) + ": no " + coloursWord + " line";
        return false;
    }
    *out = std::move(src.set);
    return true;
}

} // namespace settext
