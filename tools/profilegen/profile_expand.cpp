// Expansion of the compact profile description into sections of key/value
// items, and the writer of the XML text.
#include "profile_model.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// Splits on each single space and keeps empty words: "a  b" gives "a", "" and "b", a trailing
// space gives a final "", and an empty text gives one "". Callers turn an empty word into an
// error, so doubled or trailing blanks in the tables fail instead of being skipped.
std::vector<std::string> splitBlanks(const char *text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = text; *p; ++p) {
        if (*p == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += *p;
        }
    }
    words.push_back(word);
    return words;
}

// Accepts one to six decimal digits and nothing else, with no sign or blank. The length cap keeps
// atoi within int range, at most 999999. Leading zeros pass, so "07" gives 7.
bool parseNumber(const std::string &text, int &value)
{
    if (text.empty() || text.size() > 6)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::atoi(text.c_str());
    return true;
}

// Puts the member in place of every '#', so "M#SoftRamp" with member "3" gives "M3SoftRamp". A
// template without '#' yields the same key for every member, which writeProfile then rejects as
// repeated.
std::string fillTemplate(const char *tmpl, const std::string &member)
{
    std::string key;
    for (const char *p = tmpl; *p; ++p) {
        if (*p == '#')
            key += member;
        else
            key += *p;
    }
    return key;
}

// An element name has a letter or '_' first, then letters, '_', digits, '-' or '.'. "OEMDRO2_745"
// passes and "2X" does not. A '/' never passes, which is why writeProfile splits the group from
// the name before checking.
bool validName(const std::string &name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool later = (c >= '0' && c <= '9') || c == '-' || c == '.'; // not first
        if (!letter && !(later && i > 0))
            return false;
    }
    return true;
}

// The host reads element text as XML, so markup characters are escaped.
bool appendEscaped(std::string &text, const std::string &value, std::string &err)
{
    // Only bytes 32 to 127 pass, so tab, CR, LF and non-ASCII bytes fail with the whole value
    // named. LaserInit's ">" is written as "&gt;". Quotes are left as they are, since values
    // appear only as element text.
    for (unsigned char c : value) {
        if (c > 127 || c < 32) {
            err = "value \"" + value + "\" holds a byte outside printable ASCII";
            return false;
        }
        if (c == '>')
            text += "&gt;";
        else if (c == '<')
            text += "&lt;";
        else if (c == '&')
            text += "&amp;";
        else
            text += static_cast<char>(c);
    }
    return true;
}

// Indexes Preferences by key, then sets values in patch order. The patched set makes a second
// patch of any key fail, even when both patches would write the same value.
bool applyPatches(const ProfileDescription &desc, std::vector<Item> &items, std::string &err)
{
    std::map<std::string, size_t> where;
    for (size_t i = 0; i < items.size(); ++i)
        where[items[i].key] = i;
    std::set<std::string> patched;
    auto patchOne = [&](const std::string &key, const std::string &value) {
        auto it = where.find(key);
        if (it == where.end()) {
            err = "patch names unknown key " + key;
            return false;
        }
        if (!patched.insert(key).second) {
            err = "key " + key + " patched twice";
            return false;
        }
        items[it->second].value = value;
        return true;
    };
    for (size_t i = 0; i < desc.patchCount; ++i) {
        const Patch &p = desc.patches[i];
        if (!std::strchr(p.key, '#')) {
            if (!patchOne(p.key, p.values))
                return false;
            continue;
        }
        std::vector<std::string> values = splitBlanks(p.values);
        for (size_t k = 0; k < values.size(); ++k) {
            if (values[k].empty()) {
                err = std::string("empty item in patch of ") + p.key;
                return false;
            }
            // Member k of the patch is first + k, so {"OEMDRO#", 50, five values} sets OEMDRO50 to
            // OEMDRO54.
            std::string key = fillTemplate(p.key, std::to_string(p.first + static_cast<int>(k)));
            if (!patchOne(key, values[k]))
                return false;
        }
    }
    return true;
}

// nextSingle carries over from step to step, so each run of singles starts just after the key that
// ended the previous run; a family step leaves it alone.
bool buildPreferences(const ProfileDescription &desc, std::vector<Item> &items, std::string &err)
{
    size_t nextSingle = 0;
    for (size_t s = 0; s < desc.stepCount; ++s) {
        const Step &step = desc.steps[s];
        if (!step.singlesThrough) {
            if (!expandFamily(step.family, items, err))
                return false;
            continue;
        }
        bool found = false;
        while (nextSingle < desc.singleCount && !found) {
            const Entry &e = desc.singles[nextSingle++];
            items.push_back({e.key, e.value});
            // The match is tested after the push, so the named key is the last one of its run.
            found = std::strcmp(e.key, step.singlesThrough) == 0;
        }
        if (!found) {
            err = std::string("single key ") + step.singlesThrough + " not found after its run";
            return false;
        }
    }
    if (nextSingle != desc.singleCount) {
        err = std::string("single keys from ") + desc.singles[nextSingle].key + " are never placed";
        return false;
    }
    // Patches come last so they can reach any key produced by singles or families.
    return applyPatches(desc, items, err);
}

} // namespace

// Each word adds members: a plain name, an inclusive range "a-b" counting up or down, or "!n",
// which removes every earlier member whose text is n. For example, "0-31 !22 !23 !25" gives 29
// members. out grows only when the whole list is good.
bool expandMembers(const char *list, std::vector<std::string> &out, std::string &err)
{
    std::vector<std::string> members;
    for (const std::string &word : splitBlanks(list)) {
        if (word.empty()) {
            err = std::string("empty member in \"") + list + "\"";
            return false;
        }
        size_t dash = word.find('-');
        int from = 0, to = 0;
        // '!' is tested before '-', so "!1-3" is read as an exclusion and fails in parseNumber. An
        // exclusion compares text, so "!07" matches no "7" and fails as removing nothing.
        if (word[0] == '!') {
            int skip = 0;
            std::string name = word.substr(1);
            size_t before = members.size();
            if (!parseNumber(name, skip)) {
                err = "bad exclusion " + word;
                return false;
            }
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i] == name)
                    members.erase(members.begin() + static_cast<long>(i--));
            if (members.size() == before) {
                err = "exclusion " + word + " removes nothing";
                return false;
            }
        } else if (dash != std::string::npos) {
            if (!parseNumber(word.substr(0, dash), from) ||
                !parseNumber(word.substr(dash + 1), to)) {
                err = "bad range " + word;
                return false;
            }
            // "10-1" steps down and gives 10, 9, ..., 1; "5-5" gives one member.
            int stepBy = from <= to ? 1 : -1;
            for (int n = from;; n += stepBy) {
                members.push_back(std::to_string(n));
                if (n == to)
                    break;
            }
        } else {
            members.push_back(word);
        }
    }
    out.insert(out.end(), members.begin(), members.end());
    return true;
}

bool expandFamily(const Family &family, std::vector<Item> &out, std::string &err)
{
    std::vector<std::string> members;
    if (!family.members || !expandMembers(family.members, members, err)) {
        if (err.empty())
            err = "family without members";
        return false;
    }
    size_t keyCount = 0;
    std::vector<std::vector<std::string>> lists;
    // Reads up to seven key templates, stopping at the first null. Each gets its own value list,
    // which may be shorter than the member list but not longer.
    while (keyCount < 7 && family.keys[keyCount]) {
        const char *values = family.values[keyCount];
        if (!values) {
            err = std::string("no values for ") + family.keys[keyCount];
            return false;
        }
        lists.push_back(splitBlanks(values));
        for (const std::string &v : lists.back()) {
            if (v.empty()) {
                err = std::string("empty item in the values of ") + family.keys[keyCount];
                return false;
            }
        }
        if (lists.back().size() > members.size()) {
            err = std::string("more values than members for ") + family.keys[keyCount];
            return false;
        }
        ++keyCount;
    }
    if (keyCount == 0) {
        err = std::string("family ") + family.members + " has no keys";
        return false;
    }
    auto valueOf = [&](size_t k, size_t m) -> const std::string & {
        const std::vector<std::string> &list = lists[k];
        // A short list repeats its last value, so "1 1 1 0" over X Y Z A B C gives 1, 1, 1, 0, 0,
        // 0.
        return list[m < list.size() ? m : list.size() - 1];
    };
    // With byMember, the outer loop runs over members, so each member's keys come together: "1-4"
    // with Activate#In... gives Activate1In, Active1Pin, Active1Port, Activate1Neg, then member 2.
    // Without it, the keys lead: "1 2" with Port#On and Port#Add gives Port1On, Port2On, Port1Add,
    // Port2Add.
    size_t outer = family.byMember ? members.size() : keyCount;
    size_t inner = family.byMember ? keyCount : members.size();
    for (size_t a = 0; a < outer; ++a) {
        for (size_t b = 0; b < inner; ++b) {
            size_t m = family.byMember ? a : b;
            size_t k = family.byMember ? b : a;
            out.push_back({fillTemplate(family.keys[k], members[m]), valueOf(k, m)});
        }
    }
    return true;
}

// Preferences is always the first section, followed by the description's sections in their order.
// out is cleared first, and on failure it holds the sections built so far.
bool buildProfile(const ProfileDescription &desc, std::vector<SectionText> &out, std::string &err)
{
    out.clear();
    out.push_back({"Preferences", {}});
    if (!buildPreferences(desc, out.back().items, err))
        return false;
    for (size_t s = 0; s < desc.sectionCount; ++s) {
        const Section &section = desc.sections[s];
        out.push_back({section.name, {}});
        for (size_t i = 0; i < section.count; ++i)
            out.back().items.push_back({section.entries[i].key, section.entries[i].value});
        if (section.family && !expandFamily(*section.family, out.back().items, err))
            return false;
    }
    return true;
}

// Lines end in CRLF and nest by tabs, and profilegen --check compares these bytes exactly. A key
// "G/N" opens element G around N, and consecutive keys of the same group share that element.
bool writeProfile(const std::vector<SectionText> &sections, std::string &text, std::string &err)
{
    const char *eol = "\r\n";
    text = std::string("<profile>") + eol;
    std::set<std::string> sectionNames;
    for (const SectionText &section : sections) {
        if (!validName(section.name) || !sectionNames.insert(section.name).second) {
            err = "bad or repeated section name " + section.name;
            return false;
        }
        text += "\t<" + section.name + ">" + eol;
        std::set<std::string> keys;
        std::string group; // the nested element now open, if any
        for (const Item &item : section.items) {
            size_t slash = item.key.find('/');
            std::string itemGroup = slash == std::string::npos ? "" : item.key.substr(0, slash);
            std::string name = slash == std::string::npos ? item.key : item.key.substr(slash + 1);
            if (itemGroup != group) {
                if (!group.empty())
                    text += "\t\t</" + group + ">" + eol;
                if (!itemGroup.empty()) {
                    // Group names go into the same set as keys, so a group can't open twice in a
                    // section or share its name with a plain key.
                    if (!validName(itemGroup) || !keys.insert(itemGroup).second) {
                        err = "bad or repeated group " + itemGroup + " in " + section.name;
                        return false;
                    }
                    text += "\t\t<" + itemGroup + ">" + eol;
                }
                group = itemGroup;
            }
            if (!validName(name) || !keys.insert(item.key).second) {
                err = "bad or repeated key " + item.key + " in " + section.name;
                return false;
            }
            std::string indent = group.empty() ? "\t\t" : "\t\t\t";
            if (item.value.empty()) {
                // An empty value keeps its closing tag on a line of its own.
                text += indent + "<" + name + ">" + eol + indent + "</" + name + ">" + eol;
                continue;
            }
            text += indent + "<" + name + ">";
            if (!appendEscaped(text, item.value, err)) {
                err = item.key + ": " + err;
                return false;
            }
            text += "</" + name + ">" + eol;
        }
        if (!group.empty())
            text += "\t\t</" + group + ">" + eol;
        text += "\t</" + section.name + ">" + eol;
    }
    text += std::string("</profile>") + eol;
    return true;
}
