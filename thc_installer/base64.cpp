/*
 * Decodes padded base64 text into raw bytes, skipping CR and LF anywhere in it. sextet maps each
 * character to its 6-bit value or kBad, and decodeBase64 packs up to four values per group into 24
 * bits, writing three bytes per full group. A '=' ends decoding; any non-line-break text after the
 * padded group fails, and fail records the offset where that happened.
 */
#include "base64.h"

#include <cstdint>

namespace {

// No real sextet can equal this, since real ones stay within 0 to 63.
const uint8_t kBad = 0xff;

uint8_t sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return uint8_t(c - 'A');
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return uint8_t(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return kBad;
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

size_t skipLineBreaks(std::string_view text, size_t pos)
{
    while (pos < text.size() && isLineBreak(text[pos]))
        pos++;
    return pos;
}

Base64Result fail(size_t offset)
{
    Base64Result r;
    r.ok = false;
    r.badOffset = offset;
    r.message = "illegal base64 data at input byte " + std::to_string(offset);
    return r;
}

} // namespace

Base64Result decodeBase64(std::string_view text)
{
    Base64Result r;
    // Three bytes for every four characters, the most a full group yields; line breaks only make
    // the real size smaller.
    r.bytes.reserve(text.size() / 4 * 3);
    size_t pos = 0;
    for (;;) {
        // Gather one group of up to four sextets.
        uint32_t group = 0;
        int count = 0;
        bool padded = false;
        while (count < 4) {
            pos = skipLineBreaks(text, pos);
            if (pos == text.size()) {
                if (count == 0)
                    return r;
                // The group stops short: the padding that should close it is missing.
                return fail(text.size());
            }
            unsigned char c = static_cast<unsigned char>(text[pos]);
            uint8_t v = sextet(c);
            if (v != kBad) {
                // After four sextets, group holds exactly 24 bits, the three bytes written below.
                group = (group << 6) | v;
                count++;
                pos++;
                continue;
            }
            // '=' is valid only as the third or fourth character of a group. Any other stray byte,
            // or a '=' after fewer than two sextets, fails at its own offset.
            if (c != '=' || count < 2)
                return fail(pos);
            // Padding: "xx==" or "xxx=". It must end the text.
            pos++;
            // Two sextets need a second '=' to complete the group. Line breaks may sit between the
            // two, but the end of the text may not.
            if (count == 2) {
                pos = skipLineBreaks(text, pos);
                if (pos == text.size())
                    return fail(pos);
                if (text[pos] != '=')
                    return fail(pos);
                pos++;
            }
            padded = true;
            break;
        }
        if (!padded) {
            r.bytes.push_back(char((group >> 16) & 0xff));
            r.bytes.push_back(char((group >> 8) & 0xff));
            r.bytes.push_back(char(group & 0xff));
            continue;
        }
        // Left-align the partial group; leftover low bits are not examined.
        group <<= 6 * (4 - count);
        r.bytes.push_back(char((group >> 16) & 0xff));
        if (count == 3)
            r.bytes.push_back(char((group >> 8) & 0xff));
        // Only line breaks may follow the padding. Anything else fails at its offset, so a padded
        // group always ends the decoded data.
        pos = skipLineBreaks(text, pos);
        if (pos != text.size())
            return fail(pos);
        return r;
    }
}
