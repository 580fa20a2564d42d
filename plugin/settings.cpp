#include "settings.h"

#include "host.h"
#include "ini_path.h"

#include <windows.h>

char iniPath[iniPathSize];

static const char section[] = "THC-Config";

void getIniPath()
{
    if (iniPath[0] || !ProfileName)
        return;
    deriveIniPath(ProfileName, iniPath, sizeof iniPath);
}

static void readIniText(const char *key, char *text, size_t size)
{
    text[0] = '\0';
    getIniPath();
    if (!iniPath[0])
        return; // no profile named yet: nothing to read from
    GetPrivateProfileStringA(section, key, "", text, static_cast<DWORD>(size), iniPath);
}

static void writeIniText(const char *key, const char *text)
{
    getIniPath();
    if (!iniPath[0])
        return; // never named: there is no file to write to
    WritePrivateProfileStringA(section, key, text, iniPath);
}

void loadSettings() { loadSettingsFrom(readIniText); }

void saveSettings() { saveSettingsTo(writeIniText); }
