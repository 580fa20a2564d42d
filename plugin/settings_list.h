// Every key of the settings file's [THC-Config] section, one row each: how
// its text is read (the kind), the variable it fills, its key, its default
// (also the variable's initial value) and when StopPlug writes it back.
// Which user DRO or LED a connected frame reads a setting from is the
// interface map's (interface_map.h); the host is read in the row order
// below, DROs first, then LEDs.
//
// Kinds, each read one way for every key of it:
//   settingNumber   a decimal number, a full stop or a comma before its
//                   fraction; the leading number of the text, 0 when there
//                   is none
//   settingFlag     the same, cut toward zero to a whole number
//   settingSwitch   exactly "1" is on; "0" or nothing is off
//   settingPort     "COMn", n from 1 to the highest port probed
//   settingSeconds  seconds, digits with one optional full stop or comma, at
//                   most an hour, kept in milliseconds; 0 is off
//   settingPath     a file's name as it stands
// An empty value, or none, is the default. A value that is there but does
// not read as its kind is said once on the status line at start, and is read
// as the kind reads it (a number as 0, the others as off).
//
// Written back by StopPlug:
//   savedAtStop     the seven numbers the operator changes on the THC page
//   keptByHand      flags, switches and names the operator sets in the file:
//                   the file is theirs, the plug-in only reads them
//   savedByCare     the port last connected to, by the link's care, and only
//                   when it was asked to remember it (AutoConectar=1)
#pragma once

#define THC_SETTINGS(X)                                               \
    X(settingNumber, cfgVSetpoint, "VSetpoint", 140.0, savedAtStop)   \
    X(settingNumber, cfgStartDelay, "StartDelay", 0.5, savedAtStop)   \
    X(settingNumber, cfgIHS, "IHS", 7.0, savedAtStop)                 \
    X(settingNumber, cfgVelTHC, "VelTHC", 90.0, savedAtStop)          \
    X(settingNumber, cfgVelProbe, "VelProbe", 70.0, savedAtStop)      \
    X(settingNumber, cfgVelMinTHC, "VelMinTHC", 10.0, savedAtStop)    \
    X(settingNumber, cfgStepsPerMM, "StepsPerMM", 500.0, savedAtStop) \
    X(settingFlag, enableProbe, "ProbeEnable", 1, keptByHand)         \
    X(settingFlag, enableArranca, "ArrancaPlasma", 1, keptByHand)     \
    X(settingFlag, enableTransfer, "Transfer", 1, keptByHand)         \
    X(settingFlag, enableReturn, "ReturnUp", 1, keptByHand)           \
    X(settingFlag, enableTHC, "THCEnable", 1, keptByHand)             \
    X(settingFlag, invProbe, "InvProbe", 0, keptByHand)               \
    X(settingFlag, invReady, "InvReady", 0, keptByHand)               \
    X(settingFlag, invProbeEn, "InvProbeEnable", 0, keptByHand)       \
    X(settingFlag, invDir, "InvDir", 0, keptByHand)                   \
    X(settingSwitch, autoConnect, "AutoConectar", 0, keptByHand)      \
    X(settingPort, port, "Puerto", 0, savedByCare)                    \
    X(settingSeconds, silenceMs, "SinDatos", 0, keptByHand)           \
    X(settingPath, arcLog, "ArcLog", 0, keptByHand)
