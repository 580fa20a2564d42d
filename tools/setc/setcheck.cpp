/*
 * Judges a parsed screen set against what the host can survive, producing errors for what would
 * break it and notes for the rest. check stops with one error when notAScreenSet holds; otherwise
 * it walks the records, testing button functions and scripts and sending each DRO format through
 * droFormatUse, then looks at the colours and trailing bytes. droFormatUse splits a bar prefix off
 * with skinnedBar and passes the rest to conversionUse, which scans printf conversions the way the
 * C runtime parses them.
 */
#include "setcheck.h"

#include "setkinds.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace setcheck {

using setfile::Record;

namespace {

// The printf conversions in `f`: "number" when exactly one, of a number.
FormatUse conversionUse(const std::string &f, std::string *why)
{
    // Counted over the whole string; a "%%" pair is skipped and never counts, so "100%%" alone has
    // no conversion.
    int conversions = 0;
    bool star = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        ++i;
        if (i < f.size() && f[i] == '%')
            continue;
        // The '\0' test is needed because strchr also matches the terminating null of its set.
        while (i < f.size() && std::strchr("-+ 0#'", f[i]) && f[i] != '\0')
            ++i;
        // Width and precision share this: either one '*', which marks the format as reading an
        // extra argument, or a run of digits.
        auto digitsOrStar = [&]() {
            if (i < f.size() && f[i] == '*') {
                star = true;
                ++i;
                return;
            }
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
                ++i;
        };
        digitsOrStar();
        if (i < f.size() && f[i] == '.') {
            ++i;
            digitsOrStar();
        }
        // Length modifiers of C and of the Microsoft runtime (I, I32, I64).
        if (f.compare(i, 3, "I64") == 0 || f.compare(i, 3, "I32") == 0)
            i += 3;
        while (i < f.size() && std::strchr("hlLqjztI", f[i]) && f[i] != '\0')
            ++i;
        // A '%' at the very end, as in "50%", lands here with i equal to the size.
        if (i >= f.size()) {
            *why = "ends inside a conversion";
            return FormatUse::unsafe;
        }
        char c = f[i];
        // These conversions read through a pointer argument the host does not pass, so they are
        // unsafe rather than merely odd.
        if (std::strchr("sSnZ", c)) {
            *why = std::string("%") + c + " reads memory the host does not pass";
            return FormatUse::unsafe;
        }
        if (!std::strchr("fFeEgGaAdiuoxXcCp", c)) {
            *why = std::string("unknown conversion %") +
                   (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?");
            return FormatUse::unsafe;
        }
        ++conversions;
    }
    // Examples: "%4.4f" has one conversion and is a number; "%d of %d" has two and is only odd,
    // since it shows something but not one clean value.
    if (conversions != 1) {
        *why = conversions == 0 ? "has no conversion, so shows no number"
                                : "reads more than the one value";
        return FormatUse::oddNumber;
    }
    if (star) {
        *why = "a '*' width reads more than the one value";
        return FormatUse::oddNumber;
    }
    return FormatUse::number;
}

// A CR LF pair passes; an LF at the start of the string or after any other byte counts as bare.
bool hasBareLf(const std::string &s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r'))
            return true;
    return false;
}

size_t fileSize(const setfile::ScreenSet &set)
{
    std::vector<uint8_t> bytes;
    std::string ignored;
    // The size the set would have once written; 0 when it cannot be written, and then any trailing
    // byte counts as too many.
    return setfile::write(set, &bytes, &ignored) ? bytes.size() : 0;
}

} // namespace

bool skinnedBar(const std::string &format, long *low, long *high, size_t *conversion)
{
    int used = 0;
    // %n stores how many characters were consumed and is not counted in the result, so 2 means
    // both ends parsed; "SDTL0H100%4.4f" gives low 0, high 100 and a conversion starting at 9.
    if (std::sscanf(format.c_str(), "SDTL%ldH%ld%n", low, high, &used) != 2)
        return false;
    *conversion = size_t(used);
    return true;
}

FormatUse droFormatUse(const std::string &format, std::string *why)
{
    std::string ignored;
    if (!why)
        why = &ignored;
    long low = 0, high = 0;
    size_t conversion = 0;
    // Not a bar: the host prints it as it is.
    if (!skinnedBar(format, &low, &high, &conversion))
        return conversionUse(format, why);
    FormatUse use = conversionUse(format.substr(conversion), why);
    // A bar whose ends do not rise, such as SDTL100H0, is only odd; an unsafe conversion keeps
    // priority over it.
    if (use == FormatUse::number && low >= high) {
        *why = "bar ends " + std::to_string(low) + " to " + std::to_string(high) +
               " are not low to high";
        return FormatUse::oddNumber;
    }
    return use;
}

bool validDroFormat(const std::string &format)
{
    return droFormatUse(format, nullptr) != FormatUse::unsafe;
}

bool notAScreenSet(const setfile::ScreenSet &set, std::string *why)
{
    if (set.records.empty()) {
        *why = "no control records: not a screen set";
        return true;
    }
    size_t total = fileSize(set);
    // Twice the trailing size above the total means more bytes after the colour table than before
    // it: 40 trailing bytes in a 70-byte file give 80 > 70.
    if (set.trailing.size() * 2 > total) {
        *why = std::to_string(set.trailing.size()) + " of its " + std::to_string(total) +
               " bytes come after the colour table: not a screen set";
        return true;
    }
    return false;
}

std::vector<Finding> check(const setfile::ScreenSet &set)
{
    std::vector<Finding> out;
    std::string why;
    // A non-set yields just this one error; the record checks would mean nothing for it.
    if (notAScreenSet(set, &why)) {
        out.push_back({true, why});
        return out;
    }
    for (size_t i = 0; i < set.records.size(); ++i) {
        const Record &r = set.records[i];
        const char *kind = setfile::kindName(r.kind);
        std::string where = "record " + std::to_string(i + 1) + " (page " + std::to_string(r.page) +
                            ", " + (kind ? kind : "kind " + std::to_string(r.kind)) + "): ";
        auto error = [&](const std::string &t) { out.push_back({true, where + t, i}); };
        auto note = [&](const std::string &t) { out.push_back({false, where + t, i}); };
        if (!setfile::findKind(r.kind))
            note("kind unknown to setc, kept as it is");
        if (r.right < r.left || r.bottom < r.top)
            note("rectangle is inverted, the control shows nowhere");
        if (r.kind == setfile::kindButton) {
            if (r.function == 32 && r.oemCode == 0)
                note("function 32 without an OEM code runs nothing");
            if ((r.function == 33 || r.function == 34) && setfile::isNone(r.script))
                note(std::string("function ") + std::to_string(r.function) +
                     " without a script runs nothing");
            // The designer ends script lines with CR LF or a bare CR; a bare LF is neither.
            if ((r.function == 33 || r.function == 34) && hasBareLf(r.script))
                note("script has line ends of a bare LF; the host's designer writes CR LF or CR");
        }
        if (r.kind == setfile::kindDro) {
            FormatUse use = droFormatUse(r.format, &why);
            if (use == FormatUse::unsafe)
                error("format \"" + r.format + "\" would break the host: " + why);
            else if (use == FormatUse::oddNumber)
                note("format \"" + r.format + "\" " + why);
        }
    }
    for (size_t i = 0; i < setfile::colourCount; ++i) {
        // Colours are 0x00BBGGRR, so any value with the top byte set is noted.
        if (set.colours[i] > 0xFFFFFF)
            out.push_back(
                {false, "colour " + std::to_string(i + 1) + " is not a 0x00BBGGRR value"});
    }
    if (!set.trailing.empty())
        out.push_back({false, std::to_string(set.trailing.size()) +
                                  " bytes after the colour table, kept as they are"});
    return out;
}

} // namespace setcheck
