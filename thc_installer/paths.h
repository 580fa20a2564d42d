// Windows path text, handled lexically (no file system access).
#pragma once

#include <string>

// Length of the volume prefix: "C:" gives 2, "\\server\share" its length, else 0.
size_t volumeNameLength(const std::string &path);

// Lexical clean-up with the backslash separator: '/' becomes '\', doubled
// separators collapse, "." elements go, ".." removes the element before it
// (never climbing above a root). An empty result becomes ".".
std::string normalisePath(const std::string &path);

// Joins two parts with one backslash and normalises the result. Empty parts
// are left out; a bare drive ("C:") is joined without a separator, as the
// platform does ("C:" + "x" = "C:x", relative to that drive).
std::string joinPath(const std::string &a, const std::string &b);

// The folder part of a path (before its last separator), "." when it has none.
std::string parentPath(const std::string &path);
// The last element of a path (after its last separator).
std::string leafName(const std::string &path);
