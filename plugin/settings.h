// The plug-in's settings: the THC parameters, enables and inversions, kept in
// an INI file named after the machine profile.
#pragma once
#include "frame_format.h"

extern double cfgVSetpoint, cfgStartDelay, cfgIHS, cfgVelTHC, cfgVelProbe, cfgVelMinTHC,
    cfgStepsPerMM;
extern int enableProbe, enableArranca, enableTransfer, enableReturn, enableTHC;
extern int invProbe, invReady, invProbeEn, invDir;

// Empty until a profile name fixes it; then fixed for the life of the module.
extern char iniPath[260];

void getIniPath();
double readIniDouble(const char *key, double def);
int readIniInt(const char *key, int def);
void writeIniDouble(const char *key, double value);

// All sixteen settings from the file (SetProName) / the seven numbers to it (StopPlug).
void loadSettings();
void saveSettings();

// The settings as they stand, for the frame and the readable text.
FrameInput currentFrameInput();
