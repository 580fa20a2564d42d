#include "fill.h"

#include "interface_map.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const UserIoRow *rowNamed(const std::string &name)
{
    for (const UserIoRow &r : userIoRows)
        if (name == r.name)
            return &r;
    return nullptr;
}

const UserIoRow *rowOf(UserIoKind kind, long number)
{
    for (const UserIoRow &r : userIoRows)
        if (r.kind == kind && r.number == number)
            return &r;
    return nullptr;
}

// Why a user DRO or LED written as a number will not do.
std::string literalError(UserIoKind kind, long number)
{
    std::string what = std::string(kind == userDro ? "user DRO " : "user LED ") +
                       std::to_string(number) + " written as a number: ";
    const UserIoRow *r = rowOf(kind, number);
    return what + (r ? "name it from the interface map, {" + std::string(r->name) + "}"
                     : "it is not in the interface map (interface/interface_map.h)");
}

// The number after `field=` outside quotes, or -1 when the line has none.
long fieldNumber(const std::string &line, const char *field)
{
    std::string key = std::string(" ") + field + "=";
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && quoted)
            ++i; // an escape: its next character is no quote
        else if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line.compare(i, key.size(), key) == 0 &&
                 std::isdigit(static_cast<unsigned char>(line[i + key.size()])))
            return std::strtol(line.c_str() + i + key.size(), nullptr, 10);
    }
    return -1;
}

// The first user DRO or LED that the line binds by a number, into *kind and
// *number; false when it binds none so.
bool literalUserNumber(const std::string &line, UserIoKind *kind, long *number)
{
    // A control that shows one: DRO function 12 and LED function 56 take
    // user numbers from firstUserNumber up, OEM numbers below.
    static const struct {
        const char *record;
        long function;
        UserIoKind kind;
    } controls[] = {{"  dro ", 12, userDro}, {"  led ", 56, userLed}};
    for (const auto &c : controls) {
        long code = fieldNumber(line, "oemCode");
        if (line.compare(0, std::strlen(c.record), c.record) == 0 &&
            fieldNumber(line, "function") == c.function && code >= firstUserNumber) {
            *kind = c.kind;
            *number = code;
            return true;
        }
    }
    // A script that reads or sets one.
    static const struct {
        const char *call;
        UserIoKind kind;
    } calls[] = {{"GetUserDRO(", userDro},
                 {"SetUserDRO(", userDro},
                 {"GetUserLED(", userLed},
                 {"SetUserLED(", userLed}};
    for (const auto &c : calls) {
        for (size_t at = line.find(c.call); at != std::string::npos;
             at = line.find(c.call, at + 1)) {
            size_t digits = at + std::strlen(c.call);
            while (digits < line.size() && line[digits] == ' ')
                ++digits;
            if (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
                *kind = c.kind;
                *number = std::strtol(line.c_str() + digits, nullptr, 10);
                return true;
            }
        }
    }
    return false;
}

// The name of a "{name}" at line[at], or "" when none stands there.
std::string nameAt(const std::string &line, size_t at)
{
    if (line[at] != '{')
        return "";
    size_t end = at + 1;
    while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
        ++end;
    if (end == at + 1 || end >= line.size() || line[end] != '}')
        return "";
    return line.substr(at + 1, end - at - 1);
}

// One line with its names filled in, or false with the reason.
bool fillLine(const std::string &line, std::string *out, std::string *error)
{
    UserIoKind kind;
    long number;
    if (literalUserNumber(line, &kind, &number)) {
        *error = literalError(kind, number);
        return false;
    }
    for (size_t i = 0; i < line.size(); ++i) {
        std::string name = nameAt(line, i);
        if (name.empty()) {
            *out += line[i];
            continue;
        }
        const UserIoRow *r = rowNamed(name);
        if (!r) {
            *error = "{" + name + "} is not a name of the interface map";
            return false;
        }
        *out += std::to_string(r->number);
        i += name.size() + 1;
    }
    return true;
}

} // namespace

bool fillMapNames(const std::string &source, std::string *out, std::string *error)
{
    std::string filled;
    size_t lineNo = 1;
    for (size_t start = 0; start < source.size(); ++lineNo) {
        size_t end = source.find('\n', start);
        end = end == std::string::npos ? source.size() : end + 1;
        std::string why;
        if (!fillLine(source.substr(start, end - start), &filled, &why)) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        start = end;
    }
    *out = filled;
    return true;
}
