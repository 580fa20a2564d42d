// Standard base64 (RFC 4648 section 4, padded) decoder for the payload store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct Base64Result {
    bool ok = true;
    std::string bytes;    // the decoded data when ok
    size_t badOffset = 0; // offset in the text at which decoding failed
    std::string message;  // "illegal base64 data at input byte N" when not ok
};

// CR and LF anywhere in the text are skipped. Fails at the first character
// outside the alphabet, at a misplaced '=', at text after the padding, and at
// the end of a text whose last group is incomplete (offset = text length).
// Bits left over after the last full byte are ignored.
Base64Result decodeBase64(std::string_view text);
