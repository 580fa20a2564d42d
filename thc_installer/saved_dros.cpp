/*
 * Scans the profile text once, start to end, with a cursor that never passes the end of the text,
 * looking for elements whose name is OEMDRO followed by the user number's offset. Comments, CDATA
 * sections, processing instructions and declarations are skipped whole. Any other '<' is read as a
 * start tag, and its name is compared with the wanted one. A matching element goes through
 * takeValue for its text and readNumber for its number. Each success overwrites the previous
 * value, so the last readable entry wins.
 */
#include "saved_dros.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "convert.h"
#include "interface_map.h"

namespace {

// p moves toward end and never past it; every helper checks atEnd or the remaining length before
// it reads a character.
struct Cursor {
    const char *p;
    const char *end;
};

bool atEnd(const Cursor &c) { return c.p >= c.end; }

bool startsWith(const Cursor &c, std::string_view s)
{
    // The length check comes first, so memcmp never reads past end.
    return static_cast<size_t>(c.end - c.p) >= s.size() && memcmp(c.p, s.data(), s.size()) == 0;
}

bool take(Cursor *c, char ch)
{
    if (atEnd(*c) || *c->p != ch)
        return false;
    ++c->p;
    return true;
}

bool take(Cursor *c, std::string_view s)
{
    if (!startsWith(*c, s))
        return false;
    c->p += s.size();
    return true;
}

// Moves past the first `s` at or after the cursor, or to the end.
void skipPast(Cursor *c, std::string_view s)
{
    // Moves on one character at a time when s does not match here, so an overlapping closer is
    // still found: in "--->" the "-->" is found from the second dash.
    while (!atEnd(*c) && !take(c, s))
        ++c->p;
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

void skipBlanks(Cursor *c)
{
    while (!atEnd(*c) && isBlank(*c->p))
        ++c->p;
}

bool isNameChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '_' || ch == '-' || ch == '.' || ch == ':';
}

// Gives an empty view when the cursor is not on a name character, as after "</", and an empty name
// never equals the wanted one.
std::string_view takeName(Cursor *c)
{
    const char *start = c->p;
    while (!atEnd(*c) && isNameChar(*c->p))
        ++c->p;
    return std::string_view(start, static_cast<size_t>(c->p - start));
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

size_t digitsAt(std::string_view t, size_t i)
{
    size_t n = 0;
    while (i + n < t.size() && isDigit(t[i + n]))
        ++n;
    return n;
}

// A decimal number and nothing else: optional sign, digits with an optional
// full stop (digits on at least one side of it), optional exponent.
bool plainNumber(std::string_view t)
{
    // Trace: "500." has whole 3 and fraction 0 and passes; "." alone has 0 and 0 and fails; "1e"
    // fails for want of exponent digits; "1,5" stops at the comma with i at 1 of 3.
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t whole = digitsAt(t, i);
    i += whole;
    size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        fraction = digitsAt(t, i + 1);
        i += 1 + fraction;
    }
    if (whole + fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t exponent = digitsAt(t, i);
        if (exponent == 0)
            return false;
        i += exponent;
    }
    return i == t.size();
}

// The value text between an element's tags, blanks around it dropped.
bool readNumber(std::string_view text, double *value)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    char buf[64];
    // A text of 64 characters or more is refused before the copy, which keeps room for the
    // terminating zero.
    if (text.size() >= sizeof buf || !plainNumber(text))
        return false;
    memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    bool found = false;
    double v = parseDecimal(buf, false, &found);
    // The isfinite test means no infinite or NaN result ever reaches the caller.
    if (!found || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The cursor stands right after "<NAME". Reads the rest of the element,
// ">value</NAME>", blanks allowed before each '>'; false when it is not in
// that form, the cursor then where reading stopped.
bool takeValue(Cursor *c, std::string_view name, std::string_view *value)
{
    // Attributes make this fail: after "<OEMDRO1 id" the next non-blank is 'i', not '>'.
    skipBlanks(c);
    if (!take(c, '>'))
        return false;
    const char *start = c->p;
    while (!atEnd(*c) && *c->p != '<')
        ++c->p;
    *value = std::string_view(start, static_cast<size_t>(c->p - start));
    // The value stops at the first '<', so a nested element fails here unless what follows is
    // exactly the closing tag; "</OEMDRO10>" for OEMDRO1 fails at the final take('>') on '0'.
    if (!take(c, "</") || !take(c, name))
        return false;
    skipBlanks(c);
    return take(c, '>');
}

} // namespace

bool savedUserDro(std::string_view xml, int dro, double *value)
{
    char want[32];
    // The number written is dro minus firstUserNumber, so dro equal to firstUserNumber is sought
    // as OEMDRO0; 32 bytes hold "OEMDRO" with any int.
    snprintf(want, sizeof want, "OEMDRO%d", dro - firstUserNumber);
    std::string_view wanted(want);
    bool found = false;
    Cursor c = {xml.data(), xml.data() + xml.size()};
    while (!atEnd(c)) {
        // Text outside tags is passed over one character at a time.
        if (!take(&c, '<')) {
            ++c.p;
            continue;
        }
        // These two tests must come before the bare '!' test, which would end a comment or CDATA
        // section at its first '>' and then read tags inside it.
        if (take(&c, "!--")) {
            skipPast(&c, "-->");
            continue;
        }
        if (take(&c, "![CDATA[")) {
            skipPast(&c, "]]>");
            continue;
        }
        if (take(&c, '?')) {
            skipPast(&c, "?>");
            continue;
        }
        if (take(&c, '!')) {
            skipPast(&c, ">");
            continue;
        }
        std::string_view name = takeName(&c);
        std::string_view text;
        double v = 0;
        // When the element does not read, the scan resumes where takeValue stopped, so a tag it
        // stopped on is still examined.
        if (name == wanted && takeValue(&c, name, &text) && readNumber(text, &v)) {
            *value = v;
            found = true;
        }
    }
    return found;
}
