// The screen-set reader on any bytes: no crash, and whatever it accepts is
// written back byte for byte, survives a trip through the text form and goes
// through check. The bytes are also read as a DRO format.
#include "setcheck.h"
#include "setfile.h"
#include "settext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string why;
    setcheck::droFormatUse(std::string(reinterpret_cast<const char *>(data), size), &why);

    setfile::ScreenSet set;
    std::string error;
    if (!setfile::read(data, size, &set, &error)) {
        if (error.empty())
            abort();
        return 0;
    }
    std::vector<uint8_t> back;
    if (!setfile::write(set, &back, &error) || back.size() != size ||
        memcmp(back.data(), data, size) != 0)
        abort();

    setfile::ScreenSet again;
    if (!settext::compile(settext::decompile(set), &again, &error))
        abort();
    std::vector<uint8_t> fromText;
    if (!setfile::write(again, &fromText, &error) || fromText != back)
        abort();
    for (const setcheck::Finding &f : setcheck::check(set))
        if (f.text.empty())
            abort();
    return 0;
}
