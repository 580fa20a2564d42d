// The settings as a table (settings_list.h) and what loops over it: load,
// save and the host read. No Win32: the storage and the host come in as
// functions, so the same loops run on in-memory fakes in the tests.
#pragma once
#include "bounds.h"
#include "settings_list.h"

#include <cstddef>

enum SettingKind {
    settingNumber,
    settingFlag,
    settingSwitch,
    settingPort,
    settingSeconds,
    settingPath
};
enum SettingSave { savedAtStop, keptByHand, savedByCare };

// A setting held as text: a port's name or a file's; the longest is a path.
enum { settingTextSize = arcLogPathSize };
struct SettingText {
    char text[settingTextSize];
};

// The variable each kind fills.
template <SettingKind> struct SettingType;
template <> struct SettingType<settingNumber> {
    typedef double type;
};
template <> struct SettingType<settingFlag> {
    typedef int type;
};
template <> struct SettingType<settingSwitch> {
    typedef int type;
};
template <> struct SettingType<settingPort> {
    typedef SettingText type;
};
template <> struct SettingType<settingSeconds> {
    typedef unsigned long type;
};
template <> struct SettingType<settingPath> {
    typedef SettingText type;
};

template <class T> constexpr T settingInitial(double def) { return static_cast<T>(def); }
template <> constexpr SettingText settingInitial<SettingText>(double) { return SettingText{}; }

// Every setting, one member each, as settings_list.h names them, each
// starting at its default.
struct Settings {
#define THC_SETTING_MEMBER(kind, var, key, def, save) \
    SettingType<kind>::type var = settingInitial<SettingType<kind>::type>(def);
    THC_SETTINGS(THC_SETTING_MEMBER)
#undef THC_SETTING_MEMBER
};

// Each key under its variable's name: cfgVSetpointKey is "VSetpoint".
#define THC_SETTING_KEY(kind, var, key, def, save) constexpr char var##Key[] = key;
THC_SETTINGS(THC_SETTING_KEY)
#undef THC_SETTING_KEY

// Every setting at its default.
Settings defaultSettings();

enum SettingSource { fromNowhere, fromDro, fromLed };

struct Setting {
    const char *key; // key in the settings file
    SettingKind kind;
    double Settings::*number;    // the member of a number, else null
    int Settings::*flag;         // of a flag or a switch, else null
    unsigned long Settings::*ms; // of a time in seconds, kept in ms, else null
    SettingText Settings::*text; // of a port or a path, else null
    double def;
    SettingSource source; // read from the host while connected (the interface map's row)
    int hostNumber;       // the DRO's or LED's number
    SettingSave save;
};

extern const Setting settingRows[];
extern const size_t settingCount;

// A row's value in `s`, as a double (a time in ms; 0 for a text).
double settingValue(const Settings &s, const Setting &row);

// Fills text (size bytes) with the value stored under key; "" when there is none.
typedef void (*ReadTextFn)(const char *key, char *text, size_t size);
// Stores text under key.
typedef void (*WriteTextFn)(const char *key, const char *text);
typedef double (*ReadDroFn)(int dro);
typedef int (*ReadLedFn)(int led);

// A value of the file that did not read as its kind: the key and the text.
struct SettingProblem {
    const char *key = nullptr; // null: there was none
    char text[iniValueSize] = "";
};

// Every setting from the store, each read as its kind reads it; the first
// value that does not read as its kind into *problem.
void loadSettingsFrom(Settings &s, ReadTextFn read, SettingProblem *problem = nullptr);
// Whether `text` reads as `kind`: empty, or a value of the kind.
bool settingTextReads(SettingKind kind, const char *text);
// The settings saved at stop, in row order, with three decimals; one that is
// not a finite number is not written.
void saveSettingsTo(const Settings &s, WriteTextFn write);
// The DRO settings from getDro, then the LED settings from getLed as 1 or 0;
// a null function leaves its settings as they are.
void readHostSettings(Settings &s, ReadDroFn getDro, ReadLedFn getLed);
