// The settings as a table (settings_list.h) and what loops over it: load,
// save and the host read. No Win32: the storage and the host come in as
// functions, so the same loops run on in-memory fakes in the tests.
#pragma once
#include "settings_list.h"

#include <cstddef>

// Every setting, one member each, as settings_list.h names them, each
// starting at its default.
struct Settings {
#define THC_SETTING_MEMBER(type, var, key, def, saved) type var = def;
    THC_SETTINGS(THC_SETTING_MEMBER)
#undef THC_SETTING_MEMBER
};

// Every setting at its default.
Settings defaultSettings();

enum SettingSource { fromNowhere, fromDro, fromLed };

struct Setting {
    const char *key;          // key in the settings file
    double Settings::*number; // the member of a double setting, else null
    int Settings::*flag;      // the member of an integer setting, else null
    double def;
    SettingSource source; // read from the host while connected (the interface map's row)
    int hostNumber;       // the DRO's or LED's number
    bool saved;           // written back by StopPlug
};

extern const Setting settingRows[];
extern const size_t settingCount;

// A row's value in `s`, as a double.
double settingValue(const Settings &s, const Setting &row);

// Fills text (size bytes) with the value stored under key; "" when there is none.
typedef void (*ReadTextFn)(const char *key, char *text, size_t size);
// Stores text under key.
typedef void (*WriteTextFn)(const char *key, const char *text);
typedef double (*ReadDroFn)(int dro);
typedef int (*ReadLedFn)(int led);

// Every setting from the store; integers cut toward zero.
void loadSettingsFrom(Settings &s, ReadTextFn read);
// The saved settings, in row order, with three decimals.
void saveSettingsTo(const Settings &s, WriteTextFn write);
// The DRO settings from getDro, then the LED settings from getLed as 1 or 0;
// a null function leaves its settings as they are.
void readHostSettings(Settings &s, ReadDroFn getDro, ReadLedFn getLed);
