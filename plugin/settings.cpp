#include "settings.h"

#include "bounds.h"
#include "ini_path.h"

#include <windows.h>

namespace {

struct SettingsState {
    Settings values;
    // Empty until a profile name fixes it; then fixed for the life of the module.
    char iniPath[iniPathSize] = "";
    SettingProblems problems; // until the window takes them
};

SettingsState state = {};

const char section[] = "THC-Config";

} // namespace

// Derives the settings file's path from the profile name, the first time
// there is one; later names leave it as it is.
static void fixIniPath(const char *profileName)
{
    if (state.iniPath[0] || !profileName)
        return;
    deriveIniPath(profileName, state.iniPath, sizeof state.iniPath);
}

static void readSettingText(const char *key, char *text, size_t size)
{
    text[0] = '\0';
    if (!state.iniPath[0])
        return; // no profile named yet: nothing to read from
    // A longer value is cut to size - 1: the caller tells that from one that fits.
    GetPrivateProfileStringA(section, key, "", text, static_cast<DWORD>(size), state.iniPath);
}

void writeSettingText(const char *key, const char *text)
{
    if (!state.iniPath[0])
        return; // never named: there is no file to write to
    WritePrivateProfileStringA(section, key, text, state.iniPath);
}

void loadSettings(const char *profileName)
{
    fixIniPath(profileName);
    loadSettingsFrom(state.values, readSettingText, &state.problems);
}

void noteSettingProblem(const char *key, const char *text)
{
    addSettingProblem(state.problems, key, text);
}

bool takeSettingProblems(SettingProblems *problems)
{
    if (state.problems.count == 0)
        return false;
    *problems = state.problems;
    state.problems = SettingProblems();
    return true;
}

void saveSettings() { saveSettingsTo(state.values, writeSettingText); }

Settings currentSettings() { return state.values; }

Settings refreshSettingsFromHost(const HostLink &host)
{
    readHostSettings(state.values, host.GetDRO, host.GetLED);
    return state.values;
}
