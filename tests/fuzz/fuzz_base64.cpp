// The installer's payload decoder on any text: no crash, a failure names an
// offset inside the text, and a success decodes to 3 bytes per 4 characters.
#include "base64.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    Base64Result r = decodeBase64(text);
    if (!r.ok) {
        if (r.badOffset > size || r.message.empty())
            abort();
        return 0;
    }
    size_t chars = 0, pad = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        ++chars;
        if (c == '=')
            ++pad;
    }
    if (chars % 4 != 0 || r.bytes.size() != chars / 4 * 3 - pad)
        abort();
    return 0;
}
