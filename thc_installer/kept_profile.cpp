#include "kept_profile.h"

#include <cstdio>
#include <cstring>

#include "frame_format.h"
#include "saved_dros.h"
#include "setting_table.h"
#include "value_ranges.h"
#include "window_controls.h"

namespace {

const char kStepTag[] = "[*] ";
const char kOkTag[] = "[OK] ";

bool isSentDro(const UserIoRow &row) { return row.kind == userDro && row.direction == hostToThc; }

// The place in SentDros of the DRO that carries the setting named var, or -1
// when no DRO does (steps per mm, say, come from the settings file only).
int sentDroIndex(const char *var)
{
    int at = 0;
    for (const UserIoRow &row : userIoRows) {
        if (!isSentDro(row))
            continue;
        if (strcmp(row.setting, var) == 0)
            return at;
        ++at;
    }
    return -1;
}

// The setting the plug-in reads from that DRO while connected.
double Settings::*droSetting(int dro)
{
    for (size_t i = 0; i < settingCount; ++i)
        if (settingRows[i].source == fromDro && settingRows[i].hostNumber == dro)
            return settingRows[i].number;
    return nullptr;
}

// "500000 ms": what the frame gives the THC for that DRO's setting in s.
std::string sentText(const ValueRange &range, const Settings &s, double Settings::*setting)
{
    SentForm form = sentNot;
    int sent = valueSent(s, setting, &form);
    char buf[128];
    switch (form) {
    case sentWhole:
        snprintf(buf, sizeof buf, "%d %s", sent, range.unit);
        break;
    case sentThousandths: // of the start delay's seconds
        snprintf(buf, sizeof buf, "%d ms", sent);
        break;
    case sentSteps:
        snprintf(buf, sizeof buf, "%d pasos (a %g pasos/mm, los del plug-in por defecto)", sent,
                 s.cfgStepsPerMM);
        break;
    case sentPercent:
        snprintf(buf, sizeof buf, "%d %%", sent);
        break;
    case sentNot:
        return "";
    }
    return std::string(": el THC recibir\xC3\xAD"
                       "a ") +
           buf;
}

// "[*] DRO 1001 Start delay 500 s: el THC recibiría 500000 ms; por defecto 0.5 s"
std::string outOfRangeLine(const ValueRange &range, int dro, const Settings &s)
{
    char what[96], def[96];
    formatOutOfRange(range, s, what, sizeof what);
    // The default as the plug-in writes it, without the name before it.
    formatOutOfRange(range, defaultSettings(), def, sizeof def);
    const char *defValue = def + strnlen(range.name, sizeof def - 1);
    while (*defValue == ' ')
        ++defValue;
    return kStepTag + std::string("DRO ") + std::to_string(dro) + " " + what +
           sentText(range, s, droSetting(dro)) + "; por defecto " + defValue + "\n";
}

// The one line for a profile whose values could not be looked at.
std::string unreadText(const char *name, const std::string &why)
{
    return kStepTag + std::string("No se pudieron revisar los valores del THC en ") + name + ": " +
           why + "\n";
}

std::string sentDroList()
{
    std::string list;
    for (const UserIoRow &row : userIoRows)
        if (isSentDro(row))
            list += (list.empty() ? "" : ", ") + std::to_string(row.number);
    return list;
}

} // namespace

SentDros sentDrosIn(std::string_view profile)
{
    SentDros out{};
    int at = 0;
    for (const UserIoRow &row : userIoRows) {
        if (!isSentDro(row))
            continue;
        SavedDro &d = out.dros[at++];
        d.number = row.number;
        d.saved = savedUserDro(profile, row.number, &d.value);
    }
    return out;
}

std::string keptValuesText(const SentDros &saved, const char *name)
{
    // The settings as the plug-in would send them, connected with this
    // profile loaded: the saved DROs over the plug-in's defaults.
    Settings s = defaultSettings();
    bool any = false;
    for (const SavedDro &d : saved.dros) {
        double Settings::*setting = droSetting(d.number);
        if (d.saved && setting) {
            s.*setting = d.value;
            any = true;
        }
    }
    if (!any)
        return unreadText(name, "no guarda ninguno (DRO " + sentDroList() + ")");

    // The plug-in's rows in its own order; each DRO named once, by the
    // first row of its setting that is out of range.
    std::string lines;
    bool named[sentDroCount()] = {};
    RangeCheck check = checkRanges(s);
    for (int i = 0; i < valueRangeCount; ++i) {
        const ValueRange &range = valueRanges[i];
        int at = sentDroIndex(range.var);
        if (at < 0 || !saved.dros[at].saved || named[at] || !check.out[i])
            continue;
        named[at] = true;
        lines += outOfRangeLine(range, saved.dros[at].number, s);
    }
    if (lines.empty())
        return kOkTag + std::string("Valores del THC en ") + name + " dentro de rango\n";
    return lines + kStepTag + "Para volver a los valores por defecto, abra \"" + linkMenuEntry +
           "\" en el men\xC3\xBA " + hostPluginMenu + " y pulse \"" + textResetValuesButton +
           "\"\n";
}

std::string keptProfileText(const Result &read, std::string_view bytes, const char *name)
{
    if (!read.ok)
        return unreadText(name, read.text);
    if (bytes.size() > keptProfileLimit)
        return unreadText(name, "tiene m\xC3\xA1s de " +
                                    std::to_string(keptProfileLimit / (1024 * 1024)) + " MB");
    return keptValuesText(sentDrosIn(bytes), name);
}
