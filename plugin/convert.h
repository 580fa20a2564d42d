// Number conversions: double to 32-bit integer, defined for every input; and
// decimal text, read and written with a full stop whatever the C runtime's
// locale (the host and other plug-ins share that locale and may set one with
// a decimal comma).
#pragma once
#include <cstddef>

// Drops the fraction toward zero; values past the int32 range saturate at its
// limits and NaN gives 0, so no input makes the conversion undefined.
int truncToInt32(double value);

// The number at s after leading blanks: optional sign, digits with an
// optional fraction, optional exponent (e/E, optional sign, digits); the
// fraction follows a full stop, or a comma too when acceptComma is set. No
// "inf", "nan" or hexadecimal. *found tells whether there was one (the
// result is then 0). Out-of-range values give +-HUGE_VAL or 0, as strtod does.
double parseDecimal(const char *s, bool acceptComma, bool *found);

// "%.3f" with a full stop; when three decimals do not fit in size - 1
// characters, "%.17g", which reads back as the same double.
void formatDecimal3(double value, char *buf, size_t size);
