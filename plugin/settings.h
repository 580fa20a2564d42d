// The plug-in's settings: the THC parameters, enables and inversions, kept in
// an INI file named after the machine profile. settings.cpp owns them and
// the file's path; everyone else reads and refreshes them through here.
#pragma once
#include "host.h"
#include "setting_table.h"

#include <cstddef>

// Every setting from the file (SetProName). The first profile name given
// fixes the file's path for the life of the module; with none fixed yet and
// no name, every setting takes its default.
void loadSettings(const char *profileName);
// The ones saved at stop to the file (StopPlug); nothing without a path.
void saveSettings();
// Stores one value under its key (StopPlug), for a setting whose owner
// decides whether it is written (savedByCare); nothing without a path.
void writeSettingText(const char *key, const char *text);
// Every value of the file that cannot be used, once after the file was read:
// true with them in *problems.
bool takeSettingProblems(SettingProblems *problems);
// A value that read, but that its user found unusable (a cut log's name that
// leads nowhere), to be said with the others.
void noteSettingProblem(const char *key, const char *text);

// The settings as they stand: loaded from the file, refreshed from the host
// while connected, sent in every frame.
Settings currentSettings();
// The DRO and LED settings from the host, through its callbacks (a null one
// leaves its settings as they are): the settings as they stand after it.
Settings refreshSettingsFromHost(const HostLink &host);
