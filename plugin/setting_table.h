// The settings as a table (settings_list.h) and what loops over it: load,
// save and the host read. No Win32: the storage and the host come in as
// functions, so the same loops run on in-memory fakes in the tests.
#pragma once
#include "frame_format.h"
#include "settings_list.h"

#include <cstddef>

#define THC_DECLARE_SETTING(type, var, key, def, source, number, saved) extern type var;
THC_SETTINGS(THC_DECLARE_SETTING)
#undef THC_DECLARE_SETTING

enum SettingSource { fromNowhere, fromDro, fromLed };

struct Setting {
    const char *key; // key in the settings file
    double *number;  // the variable of a double setting, else null
    int *flag;       // the variable of an integer setting, else null
    double def;
    SettingSource source; // read from the host while connected
    int hostNumber;       // the DRO's or LED's number
    bool saved;           // written back by StopPlug
};

extern const Setting settingRows[];
extern const size_t settingCount;

// Fills text (size bytes) with the value stored under key; "" when there is none.
typedef void (*ReadTextFn)(const char *key, char *text, size_t size);
// Stores text under key.
typedef void (*WriteTextFn)(const char *key, const char *text);
typedef double (*ReadDroFn)(int dro);
typedef int (*ReadLedFn)(int led);

// A stored value as a setting: the default for an empty text, else the
// leading number (full stop or comma), 0 when there is none.
double settingFromText(const char *text, double def);

// Every setting from the store; integers cut toward zero.
void loadSettingsFrom(ReadTextFn read);
// The saved settings, in row order, with three decimals.
void saveSettingsTo(WriteTextFn write);
// The DRO settings from getDro, then the LED settings from getLed as 1 or 0;
// a null function leaves its settings as they are.
void readHostSettings(ReadDroFn getDro, ReadLedFn getLed);

// The settings as they stand, for the frame and the readable text.
FrameInput currentFrameInput();
