// SHA-256 (FIPS 180-4), for the hash by which the web view's content policy
// lets its own script run and no other. Pure logic.
#pragma once

#include <string>

namespace sha256 {

// The 32-byte digest of `bytes`.
std::string digest(const std::string &bytes);

} // namespace sha256
