// Double -> 32-bit integer conversions that are defined for every input.
#pragma once

// Drops the fraction toward zero; values past the int32 range saturate at its
// limits and NaN gives 0, so no input makes the conversion undefined.
int truncToInt32(double value);
