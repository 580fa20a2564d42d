// THCInstaller: finds Mach3 and installs the THC plug-in, the THC screen set
// and, when none exists yet, the Plasma profile.
#include <windows.h>

#include "console.h"
#include "dialogue.h"
#include "find_mach3.h"
#include "install_file.h"
#include "kept_profile.h"
#include "paths.h"
#include "payload_store.h"
#include "winfs.h"

namespace {

const int kExitDone = 0;
const int kExitNoMach3 = 1;
const int kExitIncomplete = 2;

// Names the values a kept profile saves that the plug-in would warn about.
// Only reads the file; whatever it holds, the step stays done.
void reportKeptValues(const std::string &path, const char *name)
{
    std::string bytes;
    Result read = readFileStart(path, keptProfileLimit + 1, &bytes);
    writeOut(keptProfileText(read, bytes, name));
}

// Prints the payload's line and installs it; false when its step failed.
bool installPayload(const Payload &p, const std::string &folder)
{
    std::string dest = joinPath(folder, p.destination);
    WriteMode mode = WriteMode::Replace;
    if (p.onlyIfAbsent) {
        // Only a proven absence creates it: the operator's own file, or one
        // we cannot see, is never replaced. CreateNew keeps it so even when
        // a file appears after the check: the profile takes the name, whole,
        // only if it is still free at that moment.
        Result st = statPath(dest);
        if (st.ok || !isNotExist(st.sysError)) {
            writeOut(keptText(p.keptLabel));
            if (p.keptValues)
                reportKeptValues(dest, p.destination);
            return true;
        }
        mode = WriteMode::CreateNew;
    }
    writeOut(stepText(p.label));
    Result r = installFile(p.base64, folder, dest, mode);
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
    for (int i = 0; i < kPayloadCount; i++)
        allOk &= installPayload(kPayloads[i], folder);

    writeOut(closingText(allOk));
    pressEnter();
    return allOk ? kExitDone : kExitIncomplete;
}
