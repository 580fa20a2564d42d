// A strict reader for the fixed line form of the machine profile: one element
// per line, tab indentation by depth, CR LF line ends. Enough XML for checking
// the file, and nothing more.
#pragma once

#include <string>
#include <vector>

struct ProfileEntry {
    std::string key;   // group members as "Group/Key"
    std::string value; // entities decoded
    size_t line;       // 1-based line of the opening tag
    bool escaped;      // the value was written with an entity
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileEntry> entries;
};

struct ProfileDoc {
    std::vector<ProfileSection> sections;
    size_t lineCount = 0;
};

// Fills `doc` from the file's bytes; on any departure from the form returns
// false with the line number and the reason in `err`.
bool readProfile(const std::string &bytes, ProfileDoc &doc, std::string &err);
