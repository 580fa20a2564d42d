// Outcome of one installer stage. Errors are values: a failing stage wraps the
// error below it behind a short prefix, and keeps the underlying code so a
// caller can still tell what kind of failure it was.
#pragma once

#include <cstdint>
#include <string>

struct Result {
    bool ok = true;
    std::string text;      // the message printed after "ERROR: "; empty on success
    uint32_t sysError = 0; // Windows error code of the root cause, 0 when none
};

inline Result success() { return Result{}; }

inline Result failure(std::string text, uint32_t sysError = 0)
{
    Result r;
    r.ok = false;
    r.text = std::move(text);
    r.sysError = sysError;
    return r;
}

// "prefix: " + inner text; the cause travels along unchanged.
inline Result wrapError(const char *prefix, const Result &inner)
{
    return failure(std::string(prefix) + ": " + inner.text, inner.sysError);
}
