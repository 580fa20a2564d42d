#include "setcheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace setcheck {

using setfile::Record;

namespace {

bool validConversion(const std::string& f) {
    int conversions = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        ++i;
        if (i < f.size() && f[i] == '%') continue;
        while (i < f.size() && std::strchr("-+ 0#", f[i]) && f[i] != '\0') ++i;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i;
        }
        if (i >= f.size() || !std::strchr("feEgG", f[i]) || f[i] == '\0') return false;
        ++conversions;
    }
    return conversions == 1;
}

// Line ends of a script must be CR LF: the host's macro parser splits on them.
bool crlfOnly(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) return false;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    }
    return true;
}

bool isNone(const std::string& s) { return s.empty() || s == "None" || s == "None\r\n"; }

}  // namespace

bool validDroFormat(const std::string& format) {
    if (format.compare(0, 4, "SDTL") == 0) {
        long low = 0, high = 0;
        int used = 0;
        if (std::sscanf(format.c_str(), "SDTL%ldH%ld%n", &low, &high, &used) != 2 || low >= high)
            return false;
        return validConversion(format.substr(size_t(used)));
    }
    return validConversion(format);
}

std::vector<Finding> check(const setfile::ScreenSet& set) {
    std::vector<Finding> out;
    for (size_t i = 0; i < set.records.size(); ++i) {
        const Record& r = set.records[i];
        const char* kind = setfile::kindName(r.kind);
        std::string where = "record " + std::to_string(i + 1) + " (page " + std::to_string(r.page) +
                            ", " + (kind ? kind : "kind " + std::to_string(r.kind)) + "): ";
        auto error = [&](const std::string& t) { out.push_back({true, where + t}); };
        if (!kind) out.push_back({false, where + "kind unknown to setc, kept as it is"});
        if (r.right < r.left || r.bottom < r.top) error("rectangle is inverted");
        if (r.kind == setfile::kindButton) {
            if (r.function == 32 && r.oemCode == 0) error("function 32 without an OEM code runs nothing");
            if ((r.function == 33 || r.function == 34) && isNone(r.script))
                error(std::string("function ") + std::to_string(r.function) + " without a script runs nothing");
            if ((r.function == 33 || r.function == 34) && !crlfOnly(r.script))
                error("script line ends must be CR LF");
        }
        if (r.kind == setfile::kindDro && !validDroFormat(r.format))
            error("format \"" + r.format + "\" is not a number format");
    }
    for (size_t i = 0; i < setfile::colourCount; ++i) {
        if (set.colours[i] > 0xFFFFFF)
            out.push_back({true, "colour " + std::to_string(i + 1) + " is not a 0x00BBGGRR value"});
    }
    if (!set.trailing.empty())
        out.push_back({false, std::to_string(set.trailing.size()) + " bytes after the colour table, kept as they are"});
    return out;
}

}  // namespace setcheck
