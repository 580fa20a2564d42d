// Every plug-in setting, one row each: its type, the variable it fills, its
// key in the settings file, its default (also the variable's initial value),
// and whether StopPlug writes it back. Only the numbers are saved: the flags
// change in the file by hand. Which user DRO or LED a connected frame reads
// a setting from is the interface map's (interface_map.h); the host is read
// in the row order below, DROs first, then LEDs.
#pragma once

#define THC_SETTINGS(X)                                 \
    X(double, cfgVSetpoint, "VSetpoint", 140.0, true)   \
    X(double, cfgStartDelay, "StartDelay", 0.5, true)   \
    X(double, cfgIHS, "IHS", 7.0, true)                 \
    X(double, cfgVelTHC, "VelTHC", 90.0, true)          \
    X(double, cfgVelProbe, "VelProbe", 70.0, true)      \
    X(double, cfgVelMinTHC, "VelMinTHC", 10.0, true)    \
    X(double, cfgStepsPerMM, "StepsPerMM", 500.0, true) \
    X(int, enableProbe, "ProbeEnable", 1, false)        \
    X(int, enableArranca, "ArrancaPlasma", 1, false)    \
    X(int, enableTransfer, "Transfer", 1, false)        \
    X(int, enableReturn, "ReturnUp", 1, false)          \
    X(int, enableTHC, "THCEnable", 1, false)            \
    X(int, invProbe, "InvProbe", 0, false)              \
    X(int, invReady, "InvReady", 0, false)              \
    X(int, invProbeEn, "InvProbeEnable", 0, false)      \
    X(int, invDir, "InvDir", 0, false)
