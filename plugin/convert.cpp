#include "convert.h"

int truncToInt32(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value); // C++ conversion truncates toward zero
}
