#include "settings.h"

#include "convert.h"
#include "host.h"
#include "ini_path.h"

#include <windows.h>


double cfgVSetpoint = 140.0;
double cfgStartDelay = 0.5;
double cfgIHS = 7.0;
double cfgVelTHC = 90.0;
double cfgVelProbe = 70.0;
double cfgVelMinTHC = 10.0;
double cfgStepsPerMM = 500.0;
int enableProbe = 1;
int enableArranca = 1;
int enableTransfer = 1;
int enableReturn = 1;
int enableTHC = 1;
int invProbe = 0;
int invReady = 0;
int invProbeEn = 0;
int invDir = 0;

char iniPath[260];

static const char section[] = "THC-Config";

void getIniPath()
{
    if (iniPath[0] || !ProfileName)
        return;
    deriveIniPath(ProfileName, iniPath, sizeof iniPath);
}

double readIniDouble(const char *key, double def)
{
    getIniPath();
    if (!iniPath[0])
        return def; // no profile named yet: nothing to read from
    char text[64];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, iniPath);
    if (!text[0])
        return def; // file, section or key missing, or an empty value
    // A full stop whatever the runtime's locale; a decimal comma too, which a
    // file saved while the host ran with a comma locale may hold.
    bool found = false;
    return parseDecimal(text, true, &found);
}

int readIniInt(const char *key, int def)
{
    return truncToInt32(readIniDouble(key, static_cast<double>(def)));
}

void writeIniDouble(const char *key, double value)
{
    getIniPath();
    if (!iniPath[0])
        return; // never named: there is no file to write to
    char text[32];
    formatDecimal3(value, text, sizeof text);
    WritePrivateProfileStringA(section, key, text, iniPath);
}

void loadSettings()
{
    cfgVSetpoint = readIniDouble("VSetpoint", 140.0);
    cfgStartDelay = readIniDouble("StartDelay", 0.5);
    cfgIHS = readIniDouble("IHS", 7.0);
    cfgVelTHC = readIniDouble("VelTHC", 90.0);
    cfgVelProbe = readIniDouble("VelProbe", 70.0);
    cfgVelMinTHC = readIniDouble("VelMinTHC", 10.0);
    cfgStepsPerMM = readIniDouble("StepsPerMM", 500.0);
    enableProbe = readIniInt("ProbeEnable", 1);
    enableArranca = readIniInt("ArrancaPlasma", 1);
    enableTransfer = readIniInt("Transfer", 1);
    enableReturn = readIniInt("ReturnUp", 1);
    enableTHC = readIniInt("THCEnable", 1);
    invProbe = readIniInt("InvProbe", 0);
    invReady = readIniInt("InvReady", 0);
    invProbeEn = readIniInt("InvProbeEnable", 0);
    invDir = readIniInt("InvDir", 0);
}

void saveSettings()
{
    // Only the numbers are written back; flags change in the file by hand only.
    writeIniDouble("VSetpoint", cfgVSetpoint);
    writeIniDouble("StartDelay", cfgStartDelay);
    writeIniDouble("IHS", cfgIHS);
    writeIniDouble("VelTHC", cfgVelTHC);
    writeIniDouble("VelProbe", cfgVelProbe);
    writeIniDouble("VelMinTHC", cfgVelMinTHC);
    writeIniDouble("StepsPerMM", cfgStepsPerMM);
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
