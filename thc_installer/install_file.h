#pragma once

#include <string>
#include <string_view>

#include "result.h"

// Decodes a payload text and writes it as the whole content of dest, making
// the missing folders above it. Errors read "base64: ...", "mkdir: ..." or
// "write: ..."; nothing on disk is touched when decoding fails.
Result installFile(std::string_view payloadB64, const std::string &dest);
