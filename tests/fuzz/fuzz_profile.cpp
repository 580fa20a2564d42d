// What the installer says about a kept profile, on any bytes: no crash, no
// read beyond them, and only whole lines with the installer's tags.
#include "kept_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string lines = keptProfileText(success(), text, "Plasma.xml");
    if (lines.empty() || lines.back() != '\n')
        abort();
    for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
        if (lines.compare(at, 4, "[*] ") != 0 && lines.compare(at, 5, "[OK] ") != 0)
            abort();
    return 0;
}
