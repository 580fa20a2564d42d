#include "setting_table.h"

#include "bounds.h"
#include "convert.h"
#include "interface_map.h"
#include "link_care_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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
#define THC_SETTING_CARRIED(kind, var, key, def, save, name, unit, low, high) \
    +(carrierOf(#var) ? 1 : 0)
    THC_SETTINGS(THC_SETTING_CARRIED)
#undef THC_SETTING_CARRIED
    ;
static_assert(carriedSettings == hostToThcRows(),
              "every host-to-THC row of the interface map names a setting of settings_list.h");

constexpr SettingSource sourceOf(const Carrier *c)
{
    return !c ? fromNowhere : c->kind == userDro ? fromDro : fromLed;
}

constexpr Setting row(const char *var, const char *key, SettingKind kind, double Settings::*number,
                      double def, const Carrier *c, SettingSave save)
{
    return {var, key, kind, number, nullptr, nullptr, nullptr, def, sourceOf(c), c ? c->number : 0,
            save};
}

constexpr Setting row(const char *var, const char *key, SettingKind kind, int Settings::*flag,
                      double def, const Carrier *c, SettingSave save)
{
    return {var,     key, kind,        nullptr,           flag, nullptr,
            nullptr, def, sourceOf(c), c ? c->number : 0, save};
}

constexpr Setting row(const char *var, const char *key, SettingKind kind,
                      unsigned long Settings::*ms, double def, const Carrier *c, SettingSave save)
{
    return {var,     key, kind,        nullptr,           nullptr, ms,
            nullptr, def, sourceOf(c), c ? c->number : 0, save};
}

constexpr Setting row(const char *var, const char *key, SettingKind kind,
                      SettingText Settings::*text, double def, const Carrier *c, SettingSave save)
{
    return {var,  key, kind,        nullptr,           nullptr, nullptr,
            text, def, sourceOf(c), c ? c->number : 0, save};
}

} // namespace

#define THC_SETTING_ROW(kind, var, key, def, save, name, unit, low, high) \
    row(#var, key, kind, &Settings::var, def, carrierOf(#var), save),
const Setting settingRows[] = {THC_SETTINGS(THC_SETTING_ROW)};
#undef THC_SETTING_ROW
const size_t settingCount = sizeof settingRows / sizeof settingRows[0];

double settingValue(const Settings &s, const Setting &row)
{
    if (row.number)
        return s.*row.number;
    if (row.flag)
        return s.*row.flag;
    if (row.ms)
        return static_cast<double>(s.*row.ms);
    return 0.0;
}

// Doubles as they come; integers cut toward zero.
static void storeValue(Settings &s, const Setting &row, double value)
{
    if (row.number)
        s.*row.number = value;
    else if (row.flag)
        s.*row.flag = truncToInt32(value);
}

// Whether `text` reads as `kind`: empty, or a value of the kind.
static bool settingTextReads(SettingKind kind, const char *text)
{
    if (!text[0])
        return true;
    bool found = false;
    switch (kind) {
    case settingNumber:
    case settingFlag:
        parseDecimal(text, true, &found);
        return found;
    case settingSwitch:
        return (text[0] == '0' || text[0] == '1') && !text[1];
    case settingPort:
        return portSettingValid(text);
    case settingSeconds:
        return silenceSettingValid(text);
    case settingPath:
        return true;
    }
    return true;
}

// One value as its kind reads it; an empty one leaves the default.
static void readValue(Settings &s, const Setting &row, const char *text)
{
    if (!text[0]) {
        storeValue(s, row, row.def);
        if (row.ms)
            s.*row.ms = static_cast<unsigned long>(row.def);
        if (row.text)
            (s.*row.text).text[0] = '\0';
        return;
    }
    bool found = false;
    switch (row.kind) {
    case settingNumber:
    case settingFlag:
        // A full stop whatever the runtime's locale; a decimal comma too,
        // which a file saved while the host ran with a comma locale may hold.
        storeValue(s, row, parseDecimal(text, true, &found));
        break;
    case settingSwitch:
        s.*row.flag = parseAutoConnect(text);
        break;
    case settingPort:
        parseComPort(text, (s.*row.text).text, sizeof(s.*row.text).text);
        break;
    case settingSeconds:
        s.*row.ms = parseSilenceMs(text);
        break;
    case settingPath:
        snprintf((s.*row.text).text, sizeof(s.*row.text).text, "%s", text);
        break;
    }
}

void addSettingProblem(SettingProblems &problems, const char *key, const char *text)
{
    for (int i = 0; i < problems.count; ++i)
        if (strcmp(problems.items[i].key, key) == 0)
            return;
    if (problems.count >= settingRowCount)
        return;
    SettingProblem &p = problems.items[problems.count++];
    p.key = key;
    snprintf(p.text, sizeof p.text, "%s", text);
}

void loadSettingsFrom(Settings &s, ReadTextFn read, SettingProblems *problems)
{
    if (problems)
        *problems = SettingProblems();
    for (size_t i = 0; i < settingCount; ++i) {
        const Setting &row = settingRows[i];
        // A name may be as long as a path; one byte more tells a name that
        // did not fit from one that just fits. Any other value is read as far
        // as a number could ever need.
        char text[settingTextSize + 1] = "";
        read(row.key, text, row.text ? sizeof text : size_t{iniValueSize});
        bool cut = row.text && strlen(text) >= settingTextSize;
        bool reads = !cut && settingTextReads(row.kind, text);
        if (problems && !reads)
            addSettingProblem(*problems, row.key, text);
        readValue(s, row, cut ? "" : text);
    }
}

void saveSettingsTo(const Settings &s, WriteTextFn write)
{
    for (size_t i = 0; i < settingCount; ++i) {
        double value = settingValue(s, settingRows[i]);
        // A DRO holding NaN or an infinity would be written as a text no
        // reader takes for a number: the key keeps what the file held.
        if (settingRows[i].save != savedAtStop || !std::isfinite(value))
            continue;
        char text[iniNumberSize];
        formatDecimal3(value, text, sizeof text);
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
