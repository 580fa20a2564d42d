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

// The variable each kind fills, and its value before any file is read.
template <SettingKind> struct SettingType;
template <> struct SettingType<settingNumber> {
    typedef double type;
    static constexpr type initial(double def) { return def; }
};
template <> struct SettingType<settingFlag> {
    typedef int type;
    static constexpr type initial(double def) { return static_cast<int>(def); }
};
template <> struct SettingType<settingSwitch> {
    typedef int type;
    static constexpr type initial(double def) { return static_cast<int>(def); }
};
template <> struct SettingType<settingPort> {
    typedef SettingText type;
    static constexpr type initial(double) { return SettingText{}; }
};
template <> struct SettingType<settingSeconds> {
    typedef unsigned long type;
    static constexpr type initial(double def) { return static_cast<unsigned long>(def); }
};
template <> struct SettingType<settingPath> {
    typedef SettingText type;
    static constexpr type initial(double) { return SettingText{}; }
};

// Every setting, one member each, as settings_list.h names them, each
// starting at its default.
struct Settings {
#define THC_SETTING_MEMBER(kind, var, key, def, save, name, unit, low, high) \
    SettingType<kind>::type var = SettingType<kind>::initial(def);
    THC_SETTINGS(THC_SETTING_MEMBER)
#undef THC_SETTING_MEMBER
};

// Each key under its variable's name: cfgVSetpointKey is "VSetpoint".
#define THC_SETTING_KEY(kind, var, key, def, save, name, unit, low, high) \
    constexpr char var##Key[] = key;
THC_SETTINGS(THC_SETTING_KEY)
#undef THC_SETTING_KEY

// Every setting at its default.
Settings defaultSettings();

enum SettingSource { fromNowhere, fromDro, fromLed };

struct Setting {
    const char *var; // the variable, as settings_list.h names it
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
#define THC_SETTING_ONE(kind, var, key, def, save, name, unit, low, high) +1
enum { settingRowCount = 0 THC_SETTINGS(THC_SETTING_ONE) };
#undef THC_SETTING_ONE

// A row's value in `s`, as a double (a time in ms; 0 for a text).
double settingValue(const Settings &s, const Setting &row);

// Fills text (size bytes) with the value stored under key; "" when there is none.
typedef void (*ReadTextFn)(const char *key, char *text, size_t size);
// Stores text under key.
typedef void (*WriteTextFn)(const char *key, const char *text);
typedef double (*ReadDroFn)(int dro);
typedef int (*ReadLedFn)(int led);

// A value of the file that cannot be used: the key and the text (its start,
// when it is longer).
struct SettingProblem {
    const char *key = nullptr;
    char text[iniValueSize] = "";
};
// Every such value of one reading of the file, in row order; a key is in it
// at most once.
struct SettingProblems {
    int count = 0;
    SettingProblem items[settingRowCount];
};
// Adds key and text to the list, unless the key is in it already.
void addSettingProblem(SettingProblems &problems, const char *key, const char *text);

// Every setting from the store, each read as its kind reads it; each value
// that does not read as its kind into *problems. A name longer than a
// setting's text can hold (a path past the system's limit) is not cut to a
// shorter one: it is a problem, and the setting stays empty.
void loadSettingsFrom(Settings &s, ReadTextFn read, SettingProblems *problems = nullptr);
// The settings saved at stop, in row order, with three decimals; one that is
// not a finite number is not written.
void saveSettingsTo(const Settings &s, WriteTextFn write);
// The DRO settings from getDro, then the LED settings from getLed as 1 or 0;
// a null function leaves its settings as they are.
void readHostSettings(Settings &s, ReadDroFn getDro, ReadLedFn getLed);
