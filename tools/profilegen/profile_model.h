// The machine profile as compact data, and its expansion into the XML text
// that the host program reads. Pure logic: no file or system calls here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A family of keys. Every key template ('#' stands for the member) is
// written for every member. Values: one space-separated list per template;
// member i takes item i and the last item repeats for the members after it.
struct Family {
    const char *members; // "X Y Z", "0-5", "10-1" (counts down), "0-31 !22" (skips 22)
    bool byMember;       // true: the keys of one member stand together
                         // (HomeX, HomeXPin, ...); false: one template at a time
    const char *keys[7];
    const char *values[7];
};

// One run of the Preferences order: the single keys up to and including
// `singlesThrough`, or (when that is null) one family.
struct Step {
    const char *singlesThrough;
    Family family;
};

struct Entry {
    const char *key; // "Group/Key" puts Key inside the element Group
    const char *value;
};

// A family value that differs from its list. A '#' in `key` takes the numbers
// first, first+1, ... in turn for the space-separated `values`; a key without
// '#' takes `values` verbatim (it may be empty or hold blanks).
struct Patch {
    const char *key;
    int first;
    const char *values;
};

struct Section {
    const char *name;
    const Entry *entries;
    size_t count;
    const Family *family; // optional, written after the entries
};

struct ProfileDescription {
    const Entry *singles; // single keys of Preferences in file order
    size_t singleCount;
    const Step *steps; // the Preferences order
    size_t stepCount;
    const Patch *patches; // applied to Preferences
    size_t patchCount;
    const Section *sections; // the sections after Preferences
    size_t sectionCount;
};

struct Item {
    std::string key;
    std::string value;
};

struct SectionText {
    std::string name;
    std::vector<Item> items;
};

// The Plasma profile.
const ProfileDescription &plasmaProfile();

// Expands "X Y Z", "1-4", "10-1", "0-31 !22 !23" into member names.
bool expandMembers(const char *list, std::vector<std::string> &out, std::string &err);

// Appends the keys of one family, in file order, to `out`.
bool expandFamily(const Family &family, std::vector<Item> &out, std::string &err);

// Every section in file order, Preferences first, patches applied.
bool buildProfile(const ProfileDescription &desc, std::vector<SectionText> &out, std::string &err);

// The file text: ASCII, CR LF line ends, tab indentation. Refuses duplicate
// keys within a section, malformed names and bytes above 127.
bool writeProfile(const std::vector<SectionText> &sections, std::string &text, std::string &err);
