#include "setting_table.h"

#include "convert.h"
#include "bounds.h"

#define THC_DEFINE_SETTING(type, var, key, def, source, number, saved) type var = def;
THC_SETTINGS(THC_DEFINE_SETTING)
#undef THC_DEFINE_SETTING

static Setting row(const char *key, double *number, double def, SettingSource source,
                   int hostNumber, bool saved)
{
    return {key, number, nullptr, def, source, hostNumber, saved};
}

static Setting row(const char *key, int *flag, double def, SettingSource source, int hostNumber,
                   bool saved)
{
    return {key, nullptr, flag, def, source, hostNumber, saved};
}

#define THC_SETTING_ROW(type, var, key, def, source, number, saved) \
    row(key, &var, def, source, number, saved),
const Setting settingRows[] = {THC_SETTINGS(THC_SETTING_ROW)};
#undef THC_SETTING_ROW
const size_t settingCount = sizeof settingRows / sizeof settingRows[0];

double settingFromText(const char *text, double def)
{
    if (!text[0])
        return def; // file, section or key missing, or an empty value
    // A full stop whatever the runtime's locale; a decimal comma too, which a
    // file saved while the host ran with a comma locale may hold.
    bool found = false;
    return parseDecimal(text, true, &found);
}

void loadSettingsFrom(ReadTextFn read)
{
    for (size_t i = 0; i < settingCount; ++i) {
        const Setting &s = settingRows[i];
        char text[iniValueSize] = "";
        read(s.key, text, sizeof text);
        double value = settingFromText(text, s.def);
        if (s.number)
            *s.number = value;
        else
            *s.flag = truncToInt32(value);
    }
}

void saveSettingsTo(WriteTextFn write)
{
    for (size_t i = 0; i < settingCount; ++i) {
        const Setting &s = settingRows[i];
        if (!s.saved)
            continue;
        char text[iniNumberSize];
        formatDecimal3(s.number ? *s.number : *s.flag, text, sizeof text);
        write(s.key, text);
    }
}

static void storeHostValue(const Setting &s, double value)
{
    if (s.number)
        *s.number = value;
    else
        *s.flag = truncToInt32(value);
}

void readHostSettings(ReadDroFn getDro, ReadLedFn getLed)
{
    for (size_t i = 0; getDro && i < settingCount; ++i)
        if (settingRows[i].source == fromDro)
            storeHostValue(settingRows[i], getDro(settingRows[i].hostNumber));
    for (size_t i = 0; getLed && i < settingCount; ++i)
        if (settingRows[i].source == fromLed)
            storeHostValue(settingRows[i], getLed(settingRows[i].hostNumber) ? 1 : 0);
}

FrameInput currentFrameInput()
{
    FrameInput in;
    in.vSetpoint = cfgVSetpoint;
    in.startDelay = cfgStartDelay;
    in.ihs = cfgIHS;
    in.stepsPerMM = cfgStepsPerMM;
    in.velTHC = cfgVelTHC;
    in.velProbe = cfgVelProbe;
    in.velMinTHC = cfgVelMinTHC;
    in.enableProbe = enableProbe;
    in.enableArranca = enableArranca;
    in.enableTransfer = enableTransfer;
    in.enableReturn = enableReturn;
    in.enableTHC = enableTHC;
    in.invProbe = invProbe;
    in.invReady = invReady;
    in.invProbeEn = invProbeEn;
    in.invDir = invDir;
    return in;
}
