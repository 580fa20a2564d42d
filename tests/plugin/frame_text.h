// Texts the tests expect, made from the defaults' frame or TX view rather
// than written out again.
#pragma once
#include <algorithm>
#include <string>

// `line`, a frame or readable text, with its fields from index `first` on
// replaced by the comma-separated `fields` (which stop before the last field).
inline std::string withFields(std::string line, int first, const std::string &fields)
{
    size_t from = 0;
    for (int i = 0; i < first; ++i)
        from = line.find(',', from) + 1;
    size_t to = from;
    for (auto n = std::count(fields.begin(), fields.end(), ',') + 1; n > 0; --n)
        to = line.find(',', to) + 1;
    return line.replace(from, to - 1 - from, fields);
}
