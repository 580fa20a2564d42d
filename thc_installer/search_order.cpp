#include "search_order.h"

#include "paths.h"

namespace {

// A fixed folder, or with a variable that variable's value joined with the
// folder, left out when the value is empty.
struct Candidate {
    const char *variable;
    const char *folder;
};

// C:\Mach3 comes again among the drive letters: after the program folders
// it is probed once more, which costs one status query.
const Candidate kSearchOrder[] = {
    {nullptr, "C:\\Mach3"}, {"ProgramFiles", "Mach3"}, {"ProgramFiles(x86)", "Mach3"},
    {nullptr, "C:\\Mach3"}, {nullptr, "D:\\Mach3"},    {nullptr, "E:\\Mach3"},
    {nullptr, "F:\\Mach3"}, {nullptr, "G:\\Mach3"},    {nullptr, "H:\\Mach3"},
};

} // namespace

std::vector<std::string> mach3Candidates(const std::function<std::string(const char *)> &readEnv)
{
    std::vector<std::string> list;
    for (const Candidate &c : kSearchOrder) {
        if (!c.variable) {
            list.push_back(c.folder);
            continue;
        }
        std::string value = readEnv(c.variable);
        if (!value.empty())
            list.push_back(joinPath(value, c.folder));
    }
    return list;
}
