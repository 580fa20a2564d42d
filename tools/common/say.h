// One line of a command's report on standard output, flushed at once, so a
// report read through a pipe (the demo's, thcsim's) keeps its order with
// what other programs print beside it.
#pragma once
#include <cstdarg>
#include <cstdio>

inline void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    putchar('\n');
    fflush(stdout);
}
