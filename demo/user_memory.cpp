/*
 * Scans profile XML text for OEMDRO and OEMLED entries without a full XML parser. readUserMemory
 * moves a Cursor byte by byte; at each "<" it takes a name, keeps it only if entryNumber accepts
 * it, then takeValue reads the text up to the matching closing tag. Values are trimmed and parsed
 * as finite doubles for DROs or ints for LEDs. An entry that fails at any step is recorded in
 * problems, and the scan goes on from where reading stopped.
 */
#include "user_memory.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Every read goes through a cursor that knows where the text ends, so a file
// cut anywhere (inside a name, a value or a closing tag) is never overrun.
struct Cursor {
    const char *p;
    const char *end;
};

static bool atEnd(const Cursor &c) { return c.p >= c.end; }

static bool take(Cursor *c, char ch)
{
    if (atEnd(*c) || *c->p != ch)
        return false;
    ++c->p;
    return true;
}

static bool isNameChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
           ch == '_' || ch == '-' || ch == '.' || ch == ':';
}

static std::string takeName(Cursor *c)
{
    const char *start = c->p;
    while (!atEnd(*c) && isNameChar(*c->p))
        ++c->p;
    return std::string(start, c->p);
}

// "OEMDRO" or "OEMLED" followed by a plain decimal number without leading
// zeros: the entry number, or -1 when the name is something else.
static int entryNumber(const std::string &name, const char *family)
{
    size_t flen = strlen(family);
    // Up to six digits are allowed, so n stays below 1000000 and cannot overflow int; "OEMDRO"
    // alone, "OEMDRO07" and "OEMDRO2_745" all give -1.
    if (name.compare(0, flen, family) != 0 || name.size() == flen || name.size() > flen + 6)
        return -1;
    std::string digits = name.substr(flen);
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    int n = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9')
            return -1;
        n = n * 10 + (ch - '0');
    }
    return n;
}

static std::string trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

static bool parseDouble(const std::string &text, double *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // Rejects trailing text ("12,5"), out-of-range values ("1e999") and anything strtod reads as
    // infinity or NaN.
    if (*end || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

static bool parseInt(const std::string &text, int *out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long v = strtol(text.c_str(), &end, 10);
    // Trailing text rejects "0.5"; the explicit bounds keep the cast exact where long is wider
    // than int.
    if (*end || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// The cursor stands right after "<NAME". Reads ">value</NAME>" and leaves the
// cursor after it; on failure says why and leaves it where reading stopped.
static bool takeValue(Cursor *c, const std::string &name, std::string *value, std::string *why)
{
    if (!take(c, '>')) {
        *why = "no value (an empty or unusual tag)";
        return false;
    }
    const char *start = c->p;
    while (!atEnd(*c) && *c->p != '<')
        ++c->p;
    *value = std::string(start, c->p);
    std::string closing = "</" + name + ">";
    if (static_cast<size_t>(c->end - c->p) < closing.size() ||
        memcmp(c->p, closing.data(), closing.size()) != 0) {
        *why = "no closing tag " + closing;
        return false;
    }
    c->p += closing.size();
    return true;
}

void readUserMemory(const std::string &xml, UserMemory *out)
{
    *out = UserMemory();
    Cursor c = {xml.data(), xml.data() + xml.size()};
    while (!atEnd(c)) {
        // Text outside tags is skipped one byte at a time; a closing tag gives an empty name,
        // since '/' is not a name character, and is passed over as not ours.
        if (!take(&c, '<')) {
            ++c.p;
            continue;
        }
        std::string name = takeName(&c);
        int dro = entryNumber(name, "OEMDRO");
        int led = entryNumber(name, "OEMLED");
        if (dro < 0 && led < 0)
            continue;
        // At most one family matches, as the two prefixes differ.
        int n = dro >= 0 ? dro : led;
        std::string value, why;
        // The value is read before the number is checked, so an entry such as OEMDRO256 is passed
        // over whole before it is reported; after a wrong closing tag the cursor stays on its '<',
        // which the loop then skips.
        if (!takeValue(&c, name, &value, &why)) {
            out->problems.push_back(name + ": " + why);
            continue;
        }
        if (n >= userMemorySize) {
            out->problems.push_back(name + ": entry number above " +
                                    std::to_string(userMemorySize - 1));
            continue;
        }
        // Blanks around the value are allowed (" 0. " reads as 0), but problems quote the value
        // untrimmed.
        std::string text = trimmed(value);
        if (dro >= 0) {
            double v = 0;
            if (!parseDouble(text, &v)) {
                out->problems.push_back(name + ": \"" + value + "\" is not a number");
                continue;
            }
            out->dros.push_back({userMemoryBase + n, v});
        } else {
            int v = 0;
            if (!parseInt(text, &v)) {
                out->problems.push_back(name + ": \"" + value + "\" is not a whole number");
                continue;
            }
            out->leds.push_back({userMemoryBase + n, v});
        }
    }
}
