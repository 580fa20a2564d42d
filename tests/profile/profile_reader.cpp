/*
 * Reads a strict, line-based XML-like profile from raw bytes into a ProfileDoc of sections and
 * keyed entries, setting err to a line-numbered reason on failure. splitLines cuts the bytes at CR
 * LF, and parseLine turns each line into a tab depth plus an opening tag, a closing tag or a
 * one-line element. readProfile keeps a stack of open element names and checks that each line's
 * depth matches it. Under the <profile> root, depth 1 opens sections and depth 2 holds entries or
 * one level of groups.
 */
#include "profile_reader.h"

namespace {

// A read position inside one line; every access checks the bounds.
struct Cursor {
    const std::string &text;
    size_t pos;
};

bool atEnd(const Cursor &c) { return c.pos >= c.text.size(); }

bool take(Cursor &c, char ch)
{
    if (atEnd(c) || c.text[c.pos] != ch)
        return false;
    ++c.pos;
    return true;
}

// A name must start with a letter or '_'; digits, '-' and '.' are allowed only after that, so "9a"
// is no name.
bool nameChar(char ch, bool first)
{
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_')
        return true;
    return !first && ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.');
}

// Fails when no name character sits at the cursor, as in "</>".
bool takeName(Cursor &c, std::string &name)
{
    name.clear();
    while (!atEnd(c) && nameChar(c.text[c.pos], name.empty()))
        name += c.text[c.pos++];
    return !name.empty();
}

// Element text up to the next '<': entities decoded, bare markup refused.
bool takeValue(Cursor &c, std::string &value, bool &escaped, std::string &why)
{
    // Only these three entities decode, so "&quot;" is refused; only '<' ends the value, yet raw
    // '>' and '"' are refused too.
    static const struct {
        const char *entity;
        char ch;
    } kEntities[] = {{"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}};
    value.clear();
    escaped = false;
    while (!atEnd(c) && c.text[c.pos] != '<') {
        char ch = c.text[c.pos];
        if (ch == '>' || ch == '"') {
            why = std::string("bare '") + ch + "' in a value";
            return false;
        }
        if (ch != '&') {
            value += ch;
            ++c.pos;
            continue;
        }
        bool known = false;
        for (const auto &e : kEntities) {
            if (c.text.compare(c.pos, std::string(e.entity).size(), e.entity) == 0) {
                value += e.ch;
                c.pos += std::string(e.entity).size();
                // escaped records that any entity was decoded, e.g. "a &lt; b" gives "a < b" with
                // escaped true.
                escaped = known = true;
                break;
            }
        }
        if (!known) {
            why = "unknown entity";
            return false;
        }
    }
    return true;
}

enum class Kind { Open, Close, Leaf };

struct Line {
    size_t depth;
    Kind kind;
    std::string name, value;
    bool escaped;
};

// Accepts exactly "<n>" (Open), "</n>" (Close) or "<n>value</n>" with matching names (Leaf), after
// any number of leading tabs, which become the depth.
bool parseLine(const std::string &text, Line &out, std::string &why)
{
    Cursor c{text, 0};
    out.depth = 0;
    while (take(c, '\t'))
        ++out.depth;
    if (!take(c, '<')) {
        why = "line does not start with a tag after its tabs";
        return false;
    }
    bool closing = take(c, '/');
    if (!takeName(c, out.name) || !take(c, '>')) {
        why = "malformed tag (attributes, declarations and comments have no place here)";
        return false;
    }
    if (closing || atEnd(c)) {
        out.kind = closing ? Kind::Close : Kind::Open;
        if (!atEnd(c))
            why = "text after a closing tag";
        return atEnd(c);
    }
    out.kind = Kind::Leaf;
    std::string closeName;
    if (!takeValue(c, out.value, out.escaped, why))
        return false;
    if (!take(c, '<') || !take(c, '/') || !takeName(c, closeName) || !take(c, '>') || !atEnd(c) ||
        closeName != out.name) {
        why = "element <" + out.name + "> not closed on its own line";
        return false;
    }
    // An empty value is written as an opening and a closing line instead, which readProfile turns
    // into an entry.
    if (out.value.empty()) {
        why = "empty value on one line";
        return false;
    }
    return true;
}

// "a\r\nb\r\n" yields "a" and "b"; a lone CR or LF fails, and so does a final line without CR LF;
// empty input succeeds with no lines.
bool splitLines(const std::string &bytes, std::vector<std::string> &lines, std::string &err)
{
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            // Moves i onto the LF so the next line starts just past it.
            start = ++i + 1;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            err = "line " + std::to_string(lines.size() + 1) + ": line end other than CR LF";
            return false;
        }
    }
    if (start != bytes.size()) {
        err = "last line has no CR LF";
        return false;
    }
    return true;
}

} // namespace

bool readProfile(const std::string &bytes, ProfileDoc &doc, std::string &err)
{
    doc = ProfileDoc{};
    std::vector<std::string> raw;
    if (!splitLines(bytes, raw, err))
        return false;
    doc.lineCount = raw.size();

    std::vector<std::string> open; // names of the elements open now
    std::string pendingOpen;       // an opening tag at depth 2 not yet resolved
    size_t pendingLine = 0;
    bool rootClosed = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        Line line;
        std::string why;
        auto fail = [&](const std::string &reason) {
            err = "line " + std::to_string(i + 1) + ": " + reason;
            return false;
        };
        if (!parseLine(raw[i], line, why))
            return fail(why);
        // Checked after parsing, so a malformed trailing line reports its own fault.
        if (rootClosed)
            return fail("content after the root element");
        // A closing tag sits at the depth of the element it closes: with <profile> and a section
        // open, a leaf needs 2 tabs and "</section>" needs 1.
        size_t expectDepth = open.size() - (line.kind == Kind::Close && !open.empty() ? 1 : 0);
        if (line.depth != expectDepth)
            return fail("indented " + std::to_string(line.depth) + " tabs, expected " +
                        std::to_string(expectDepth));
        // A pending depth-2 tag becomes an empty entry only if the very next line closes it; any
        // other line makes it a group.
        if (!pendingOpen.empty() && !(line.kind == Kind::Close && line.name == pendingOpen)) {
            // The opening tag at depth 2 starts a nested group.
            pendingOpen.clear();
        }
        switch (line.kind) {
        case Kind::Open:
            if (open.empty() && line.name != "profile")
                return fail("root is not <profile>");
            if (open.size() == 1)
                doc.sections.push_back({line.name, {}});
            if (open.size() == 2) {
                pendingOpen = line.name;
                pendingLine = i + 1;
            }
            if (open.size() >= 3)
                return fail("nesting deeper than one group");
            open.push_back(line.name);
            break;
        case Kind::Close:
            if (open.empty() || open.back() != line.name)
                return fail("</" + line.name + "> closes nothing open");
            // Reaching here with pendingOpen set means this line closes that same tag, since every
            // other line cleared it above.
            if (!pendingOpen.empty()) {
                // Opening and closing tag on consecutive lines: an empty value.
                doc.sections.back().entries.push_back({line.name, "", pendingLine, false});
                pendingOpen.clear();
            }
            open.pop_back();
            rootClosed = open.empty();
            break;
        case Kind::Leaf:
            if (open.size() < 2)
                return fail("value outside a section");
            // Inside group "net", leaf "port" gets the key "net/port".
            std::string key = open.size() == 3 ? open[2] + "/" + line.name : line.name;
            doc.sections.back().entries.push_back({key, line.value, i + 1, line.escaped});
            break;
        }
    }
    // Also reached for empty input, which has no root at all.
    if (!rootClosed) {
        err = "root element not closed";
        return false;
    }
    return true;
}
