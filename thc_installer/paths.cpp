/*
 * Parses and rebuilds Windows path text as plain strings. volumeNameLength finds the drive or UNC
 * prefix; normalisePath keeps that prefix and rebuilds the rest from a stack of elements. joinPath
 * sends every join through normalisePath, while parentPath and leafName only split at the last
 * separator, without normalising.
 */
#include "paths.h"

#include <vector>

namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

size_t volumeNameLength(const std::string &path)
{
    if (path.size() >= 2 && path[1] == ':' && isLetter(path[0]))
        return 2;
    // UNC: two separators, a server name, a separator, a share name.
    if (path.size() >= 5 && isSep(path[0]) && isSep(path[1]) && !isSep(path[2]) && path[2] != '.') {
        size_t n = 3;
        while (n < path.size() && !isSep(path[n]))
            n++;
        if (n + 1 < path.size() && !isSep(path[n + 1])) {
            n++;
            while (n < path.size() && !isSep(path[n]))
                n++;
            return n;
        }
    }
    return 0;
}

std::string normalisePath(const std::string &path)
{
    size_t vol = volumeNameLength(path);
    std::string out = path.substr(0, vol);
    for (char &c : out)
        if (c == '/')
            c = '\\';
    // Decides what happens to a leading "..": "\\..\\a" gives "\\a", but "..\\a" keeps it.
    bool rooted = vol < path.size() && isSep(path[vol]);

    std::vector<std::string> elems;
    size_t i = vol;
    while (i < path.size()) {
        while (i < path.size() && isSep(path[i]))
            i++;
        size_t start = i;
        while (i < path.size() && !isSep(path[i]))
            i++;
        std::string e = path.substr(start, i - start);
        if (e.empty() || e == ".")
            continue;
        if (e == "..") {
            if (!elems.empty() && elems.back() != "..")
                elems.pop_back();
            else if (!rooted)
                elems.push_back(e); // a relative path may start above its base
            continue;
        }
        elems.push_back(e);
    }

    if (rooted)
        out += '\\';
    for (size_t k = 0; k < elems.size(); k++) {
        if (k > 0)
            out += '\\';
        out += elems[k];
    }
    // Only when nothing but the volume is left: "" gives "." and "C:" gives "C:.", a relative path
    // on that drive.
    if (out.size() == vol && !rooted)
        out += '.';
    return out;
}

std::string joinPath(const std::string &a, const std::string &b)
{
    if (a.empty())
        return b.empty() ? std::string() : normalisePath(b);
    if (b.empty())
        return normalisePath(a);
    if (a.size() == 2 && volumeNameLength(a) == 2)
        return normalisePath(a + b);
    return normalisePath(a + "\\" + b);
}

std::string parentPath(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    // A cut at a root drops its separator: "C:\\x" gives "C:" and "\\x" gives empty text.
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string leafName(const std::string &path)
{
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
