// The plug-in's settings: the THC parameters, enables and inversions, kept in
// an INI file named after the machine profile.
#pragma once
#include "bounds.h"
#include "setting_table.h"

// Empty until a profile name fixes it; then fixed for the life of the module.
extern char iniPath[iniPathSize];

// Derives the settings file's path from the profile name, the first time
// there is one; later names leave it as it is.
void fixIniPath();

// All sixteen settings from the file (SetProName) / the saved ones to it (StopPlug).
void loadSettings();
void saveSettings();
