#pragma once

#include <string>
#include <string_view>

#include "result.h"
#include "safe_write.h"

// Decodes a payload text and writes it as the whole content of dest, making
// the missing folders above it. dest must lie inside the Mach3 folder once
// links are resolved (safe_write.h); it is replaced whole or not at all, and
// with WriteMode::CreateNew an existing file is never replaced. Errors read "base64: ...", "mkdir: ..." or
// "write: ..."; nothing on disk is touched when decoding fails.
Result installFile(std::string_view payloadB64, const std::string &mach3Folder,
                   const std::string &dest, WriteMode mode = WriteMode::Replace);
