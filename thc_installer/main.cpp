// THCInstaller: finds Mach3 and installs the THC plug-in, the THC screen set
// and, when none exists yet, the Plasma profile.
#include <windows.h>

#include "console.h"
#include "dialogue.h"
#include "find_mach3.h"
#include "install_file.h"
#include "paths.h"
#include "payload_store.h"
#include "winfs.h"

namespace {

const int kExitDone = 0;
const int kExitNoMach3 = 1;
const int kExitIncomplete = 2;

// Prints the step's line, runs it and completes the line with its result.
bool runStep(const char *label, std::string_view payload, const std::string &folder,
             const std::string &dest, WriteMode mode = WriteMode::Replace)
{
    writeOut(label);
    Result r = installFile(payload, folder, dest, mode);
    writeOut(stepResultText(r));
    return r.ok;
}

} // namespace

int main()
{
    // Probing empty drive letters must not bring up message boxes.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                 SEM_NOOPENFILEERRORBOX);

    writeOut(bannerText());
    std::string folder = findMach3();
    if (folder.empty()) {
        writeOut(notFoundText());
        pressEnter();
        return kExitNoMach3;
    }
    writeOut(foundText(folder));

    bool allOk = true;
    allOk &= runStep(kStepPlugin, pluginB64, folder, joinPath(joinPath(folder, "PlugIns"), "THCPlugin.dll"));
    allOk &= runStep(kStepScreenSet, screenSetB64, folder,
                     joinPath(folder, "PLASMA tubos y perfiles thc.set"));

    // Only a proven absence creates the profile: the operator's own file, or
    // one we cannot see, is never replaced. CreateNew keeps it so even when
    // a file appears after the check; a profile that cannot be written whole
    // is removed, so the next run creates it again.
    std::string profile = joinPath(folder, "Plasma.xml");
    Result st = statPath(profile);
    if (!st.ok && isNotExist(st.sysError))
        allOk &= runStep(kStepProfile, profileB64, folder, profile, WriteMode::CreateNew);
    else
        writeOut(kProfileKept);

    writeOut(closingText(allOk));
    pressEnter();
    return allOk ? kExitDone : kExitIncomplete;
}
