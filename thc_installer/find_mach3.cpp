#include "find_mach3.h"

#include "paths.h"
#include "search_order.h"
#include "winfs.h"

std::string findMach3()
{
    // The variables are read once, before the first probe.
    std::vector<std::string> candidates = mach3Candidates(getEnv);
    for (const std::string &folder : candidates) {
        // Any failure rejects the candidate: absent, denied, no drive, no medium.
        if (statPath(joinPath(folder, "Mach3.exe")).ok)
            return folder;
    }
    return std::string();
}
