#include "settings.h"

#include "arc_log.h"
#include "arc_log_format.h"
#include "host.h"
#include "ini_path.h"

#include <windows.h>

char iniPath[iniPathSize];

static const char section[] = "THC-Config";

void fixIniPath()
{
    if (iniPath[0] || !host.ProfileName)
        return;
    deriveIniPath(host.ProfileName, iniPath, sizeof iniPath);
}

static void readIniText(const char *key, char *text, size_t size)
{
    text[0] = '\0';
    fixIniPath();
    if (!iniPath[0])
        return; // no profile named yet: nothing to read from
    GetPrivateProfileStringA(section, key, "", text, static_cast<DWORD>(size), iniPath);
}

static void writeIniText(const char *key, const char *text)
{
    fixIniPath();
    if (!iniPath[0])
        return; // never named: there is no file to write to
    WritePrivateProfileStringA(section, key, text, iniPath);
}

void loadSettings()
{
    loadSettingsFrom(settings, readIniText);
    // Not a setting of the device: read with the others, never written back.
    char name[arcLogPathSize];
    readIniText(arcLogKey, name, sizeof name);
    configureArcLog(name);
}

void saveSettings() { saveSettingsTo(settings, writeIniText); }
