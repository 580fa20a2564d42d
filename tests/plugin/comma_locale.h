// For the tests that must hold under a decimal comma: switches LC_NUMERIC to
// the first such locale there is (the build makes de_DE.UTF-8 for them).
#pragma once

#include <clocale>

inline bool useCommaLocale()
{
    const char *names[] = {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE", "es_ES"};
    for (const char *name : names)
        if (setlocale(LC_NUMERIC, name))
            return true;
    return false;
}
