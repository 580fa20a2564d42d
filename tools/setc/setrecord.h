// One control record of a screen set. Its fields are listed once, below, and
// that list makes the struct, drives the reader and the writer (setfile.cpp),
// gives the smallest record size and names the fields in the text form
// (settext.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace setfile {

// How the text form shows a field (settext.cpp).
enum class TextShow {
    kind,     // the line's first word: the kind's name, or its number
    page,     // not on the line: the "page N" line above it
    minusOne, // always written; 0xFFFFFFFF as -1
    dec,      // written when not 0, in decimal
    key,      // written when not 0; a plain key code in decimal, a page key (0x800 + key) in hex
    word,     // written when not 0; small numbers in decimal, bit patterns such as 0xCDCD in hex
    rect,     // always written: the four rect fields as one name=left,top,right,bottom
    text,     // a quoted string, written when it is not the text a left-out field holds
};

// The fields in file order: X(member, type, text name, place on a text line, TextShow).
// The type is uint32_t, int32_t or std::string (a length byte and Windows-1252 bytes).
#define SETFILE_RECORD_FIELDS(X)                   \
    X(function, uint32_t, "function", 1, minusOne) \
    X(kind, uint32_t, nullptr, 0, kind)            \
    X(page, uint32_t, "page", 0, page)             \
    X(altText, std::string, "altText", 7, text)    \
    X(script, std::string, "script", 15, text)     \
    X(image, std::string, "image", 14, text)       \
    X(flagA, uint32_t, "flagA", 5, word)           \
    X(flagB, uint32_t, "flagB", 6, word)           \
    X(caption, std::string, "caption", 8, text)    \
    X(param1, uint32_t, "param1", 10, word)        \
    X(oemCode, uint32_t, "oemCode", 2, dec)        \
    X(hotkey, uint32_t, "hotkey", 3, key)          \
    X(param4, uint32_t, "param4", 11, word)        \
    X(param5, uint32_t, "param5", 12, word)        \
    X(format, std::string, "format", 9, text)      \
    X(extra, uint32_t, "extra", 13, word)          \
    X(left, int32_t, "rect", 4, rect)              \
    X(top, int32_t, "rect", 4, rect)               \
    X(right, int32_t, "rect", 4, rect)             \
    X(bottom, int32_t, "rect", 4, rect)

enum class Field {
#define SETFILE_ENUM(member, type, textName, textPlace, show) member,
    SETFILE_RECORD_FIELDS(SETFILE_ENUM)
#undef SETFILE_ENUM
};

// One control on one page. Strings hold the file's bytes (Windows-1252), not UTF-8.
struct Record {
#define SETFILE_MEMBER(member, type, textName, textPlace, show) type member{};
    SETFILE_RECORD_FIELDS(SETFILE_MEMBER)
#undef SETFILE_MEMBER
    // wideBit(Field) set: the string was stored in the long form (byte 255
    // and a 16-bit length) although it is shorter than 255 bytes. Kept so
    // that a set written by another tool comes back byte for byte.
    uint32_t wideMask = 0;
};

enum class FieldType { u32, i32, text };

template <class T> constexpr FieldType fieldTypeOf()
{
    static_assert(std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, std::string>,
                  "a record field is uint32_t, int32_t or std::string");
    return std::is_same_v<T, uint32_t>  ? FieldType::u32
           : std::is_same_v<T, int32_t> ? FieldType::i32
                                        : FieldType::text;
}

struct FieldInfo {
    const char *name; // the member, in the reader's and writer's messages
    FieldType type;
    const char *textName; // in the text form; nullptr for the kind, which has none
    int textPlace;        // order of the name=value items on a text line
    TextShow show;
};

inline constexpr FieldInfo fieldInfos[] = {
#define SETFILE_INFO(member, type, textName, textPlace, show) \
    {#member, fieldTypeOf<type>(), textName, textPlace, TextShow::show},
    SETFILE_RECORD_FIELDS(SETFILE_INFO)
#undef SETFILE_INFO
};

constexpr int fieldCount = int(sizeof fieldInfos / sizeof fieldInfos[0]);
static_assert(fieldCount <= 32, "wideMask has one bit per field");

constexpr const FieldInfo &fieldOf(Field f) { return fieldInfos[int(f)]; }

constexpr uint32_t wideBit(Field f) { return 1u << int(f); }

// Bytes of a number field, and of the shortest string (its length byte).
constexpr size_t numberSize = 4;
constexpr size_t emptyStringSize = 1;

constexpr size_t minRecordSize = [] {
    size_t size = 0;
    for (const FieldInfo &f : fieldInfos)
        size += f.type == FieldType::text ? emptyStringSize : numberSize;
    return size;
}();

// Two items on a text line never share a place; the rect fields are one item.
constexpr bool textPlacesDistinct()
{
    for (int i = 0; i < fieldCount; ++i)
        for (int j = i + 1; j < fieldCount; ++j)
            if (fieldInfos[i].textPlace > 0 && fieldInfos[i].textPlace == fieldInfos[j].textPlace &&
                !(fieldInfos[i].show == TextShow::rect && fieldInfos[j].show == TextShow::rect))
                return false;
    return true;
}
static_assert(textPlacesDistinct(), "two text items on the same place");

// Calls visit(Field, member) for every field of `r` in file order: the one
// walk behind the reader, the writer and the text form.
template <class R, class Visit> void forEachField(R &r, Visit &&visit)
{
#define SETFILE_VISIT(member, type, textName, textPlace, show) visit(Field::member, r.member);
    SETFILE_RECORD_FIELDS(SETFILE_VISIT)
#undef SETFILE_VISIT
}

// The field's string, or nullptr when it is a number.
inline const std::string *stringField(const Record &r, Field field)
{
    const std::string *found = nullptr;
    forEachField(r, [&](Field f, const auto &value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
            if (f == field)
                found = &value;
    });
    return found;
}

// What an image or a script holds when it names nothing. Style-1 records
// also carry noneText as altText and caption.
constexpr char noneText[] = "None";
constexpr char noneScript[] = "None\r\n";

// True when an image, script or text names nothing: empty, noneText or noneScript.
inline bool isNone(const std::string &s) { return s.empty() || s == noneText || s == noneScript; }

// The stand-in texts of the two record styles (flagB 0 and 1), no caption of their own.
constexpr char styleText[] = "Text";
constexpr char styleLabel[] = "Label";

// The two hotkeys besides 0 that mean "no key" (-1 in 16 or 32 bits).
inline bool isNoKeyMark(uint32_t hotkey) { return hotkey == 0xFFFF || hotkey == 0xFFFFFFFFu; }

} // namespace setfile
