#include "setting_table.h"

#include "bounds.h"
#include "convert.h"
#include "interface_map.h"

Settings defaultSettings() { return Settings(); }

// The host's side of each setting, from the interface map: the host-to-THC
// row that carries it, found by the setting's name while compiling.
namespace {

struct Carrier {
    const char *setting; // "" for a row that carries none to the device
    UserIoKind kind;
    int number;
};

constexpr Carrier carriers[] = {
#define THC_MAP_CARRIER(name, kind, number, direction, setting, saved) \
    {direction == hostToThc ? #setting : "", kind, number},
    THC_INTERFACE_MAP(THC_MAP_CARRIER)
#undef THC_MAP_CARRIER
};

constexpr bool sameText(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The carrier of the setting named `var`, or null when the host holds none.
constexpr const Carrier *carrierOf(const char *var)
{
    for (const Carrier &c : carriers)
        if (sameText(c.setting, var))
            return &c;
    return nullptr;
}

constexpr int hostToThcRows()
{
    int n = 0;
    for (const Carrier &c : carriers)
        n += c.setting[0] ? 1 : 0;
    return n;
}

// A misspelt setting in the map would leave its row unread.
constexpr int carriedSettings = 0
#define THC_SETTING_CARRIED(type, var, key, def, saved) +(carrierOf(#var) ? 1 : 0)
    THC_SETTINGS(THC_SETTING_CARRIED)
#undef THC_SETTING_CARRIED
    ;
static_assert(carriedSettings == hostToThcRows(),
              "every host-to-THC row of the interface map names a setting of settings_list.h");

constexpr SettingSource sourceOf(const Carrier *c)
{
    return !c ? fromNowhere : c->kind == userDro ? fromDro : fromLed;
}

constexpr Setting row(const char *key, double Settings::*number, double def, const Carrier *c,
                      bool saved)
{
    return {key, number, nullptr, def, sourceOf(c), c ? c->number : 0, saved};
}

constexpr Setting row(const char *key, int Settings::*flag, double def, const Carrier *c,
                      bool saved)
{
    return {key, nullptr, flag, def, sourceOf(c), c ? c->number : 0, saved};
}

} // namespace

#define THC_SETTING_ROW(type, var, key, def, saved) \
    row(key, &Settings::var, def, carrierOf(#var), saved),
const Setting settingRows[] = {THC_SETTINGS(THC_SETTING_ROW)};
#undef THC_SETTING_ROW
const size_t settingCount = sizeof settingRows / sizeof settingRows[0];

double settingValue(const Settings &s, const Setting &row)
{
    return row.number ? s.*row.number : s.*row.flag;
}

// Doubles as they come; integers cut toward zero.
static void storeValue(Settings &s, const Setting &row, double value)
{
    if (row.number)
        s.*row.number = value;
    else
        s.*row.flag = truncToInt32(value);
}

// A stored value as a setting: the default for an empty text, else the
// leading number (full stop or comma), 0 when there is none.
static double settingFromText(const char *text, double def)
{
    if (!text[0])
        return def; // file, section or key missing, or an empty value
    // A full stop whatever the runtime's locale; a decimal comma too, which a
    // file saved while the host ran with a comma locale may hold.
    bool found = false;
    return parseDecimal(text, true, &found);
}

void loadSettingsFrom(Settings &s, ReadTextFn read)
{
    for (size_t i = 0; i < settingCount; ++i) {
        char text[iniValueSize] = "";
        read(settingRows[i].key, text, sizeof text);
        storeValue(s, settingRows[i], settingFromText(text, settingRows[i].def));
    }
}

void saveSettingsTo(const Settings &s, WriteTextFn write)
{
    for (size_t i = 0; i < settingCount; ++i) {
        if (!settingRows[i].saved)
            continue;
        char text[iniNumberSize];
        formatDecimal3(settingValue(s, settingRows[i]), text, sizeof text);
        write(settingRows[i].key, text);
    }
}

void readHostSettings(Settings &s, ReadDroFn getDro, ReadLedFn getLed)
{
    for (size_t i = 0; getDro && i < settingCount; ++i)
        if (settingRows[i].source == fromDro)
            storeValue(s, settingRows[i], getDro(settingRows[i].hostNumber));
    for (size_t i = 0; getLed && i < settingCount; ++i)
        if (settingRows[i].source == fromLed)
            storeValue(s, settingRows[i], getLed(settingRows[i].hostNumber) ? 1 : 0);
}
