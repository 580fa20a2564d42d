// Every plug-in setting, one row each: its type, the variable it fills, its
// key in the settings file, its default (also the variable's initial value),
// where a connected frame reads it from the host (a user DRO, a user LED or
// nowhere) with that DRO's or LED's number, and whether StopPlug writes it
// back. Only the numbers are saved: the flags change in the file by hand.
// The host is read in row order, DROs first, then LEDs.
#pragma once

#define THC_SETTINGS(X)                                                 \
    X(double, cfgVSetpoint, "VSetpoint", 140.0, fromDro, 1006, true)    \
    X(double, cfgStartDelay, "StartDelay", 0.5, fromDro, 1001, true)    \
    X(double, cfgIHS, "IHS", 7.0, fromDro, 1002, true)                  \
    X(double, cfgVelTHC, "VelTHC", 90.0, fromDro, 1003, true)           \
    X(double, cfgVelProbe, "VelProbe", 70.0, fromDro, 1004, true)       \
    X(double, cfgVelMinTHC, "VelMinTHC", 10.0, fromDro, 1007, true)     \
    X(double, cfgStepsPerMM, "StepsPerMM", 500.0, fromNowhere, 0, true) \
    X(int, enableProbe, "ProbeEnable", 1, fromLed, 1000, false)         \
    X(int, enableArranca, "ArrancaPlasma", 1, fromLed, 1001, false)     \
    X(int, enableTransfer, "Transfer", 1, fromLed, 1002, false)         \
    X(int, enableReturn, "ReturnUp", 1, fromLed, 1003, false)           \
    X(int, enableTHC, "THCEnable", 1, fromLed, 1005, false)             \
    X(int, invProbe, "InvProbe", 0, fromNowhere, 0, false)              \
    X(int, invReady, "InvReady", 0, fromNowhere, 0, false)              \
    X(int, invProbeEn, "InvProbeEnable", 0, fromNowhere, 0, false)      \
    X(int, invDir, "InvDir", 0, fromNowhere, 0, false)
