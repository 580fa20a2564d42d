#include "setting_table.h"

#include "convert.h"
#include "bounds.h"

Settings defaultSettings()
{
    Settings s;
#define THC_SETTING_DEFAULT(type, var, key, def, source, number, saved) s.var = def;
    THC_SETTINGS(THC_SETTING_DEFAULT)
#undef THC_SETTING_DEFAULT
    return s;
}

Settings settings = defaultSettings();

static Setting row(const char *key, double Settings::*number, double def, SettingSource source,
                   int hostNumber, bool saved)
{
    return {key, number, nullptr, def, source, hostNumber, saved};
}

static Setting row(const char *key, int Settings::*flag, double def, SettingSource source,
                   int hostNumber, bool saved)
{
    return {key, nullptr, flag, def, source, hostNumber, saved};
}

#define THC_SETTING_ROW(type, var, key, def, source, number, saved) \
    row(key, &Settings::var, def, source, number, saved),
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

double settingFromText(const char *text, double def)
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
