// Every key of the settings file's [THC-Config] section, one row each: how
// its text is read (the kind), the variable it fills, its key, its default
// (also the variable's initial value), when StopPlug writes it back, and for
// a value the THC gets, the range within which it means something to the
// THC: the value's name as the screens caption it, its unit as they show it
// ("" for none), its lowest and highest value (null name: no range; the
// ranges table, value_ranges.h, is made from these columns).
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
//
// Where each range comes from:
//   setpoint     the screens' voltage bars run from 50 V to 250 V
//   start delay  the cut chart's pierce delays stay under 2 s; ten seconds is
//                far beyond any pierce, and 500 (milliseconds typed as
//                seconds) is the slip to catch
//   IHS          the chart's cut heights are a few millimetres; no torch
//                probes from 50 mm up, and 5500 (steps typed as mm) is the
//                slip to catch
//   speeds       percent of the THC's step period table: 0 % is its slowest
//                period, 100 % its fastest
//   steps/mm     from the settings file only: the shipped profile's Z axis
//                has 1000 steps per unit (Steps2 in Plasma.xml), a stepper Z
//                with fine microstepping on a fine lead screw stays within a
//                few thousand, and with less than one step per millimetre no
//                IHS can be placed
// A negative delay or height means nothing either.
#pragma once

// The IHS's and the steps per millimetre's bounds, from which the frame's IHS
// in steps is ranged too (value_ranges.h).
constexpr double ihsLowMm = 0.0, ihsHighMm = 50.0;
constexpr double stepsPerMmLow = 1.0, stepsPerMmHigh = 10000.0;

// clang-format off
#define THC_SETTINGS(X)                                                                                       \
    X(settingNumber, cfgVSetpoint, "VSetpoint", 140.0, savedAtStop, "Voltaje", "V", 50.0, 250.0)            \
    X(settingNumber, cfgStartDelay, "StartDelay", 0.5, savedAtStop, "Start delay", "s", 0.0, 10.0)          \
    X(settingNumber, cfgIHS, "IHS", 7.0, savedAtStop, "IHS", "mm", ihsLowMm, ihsHighMm)                     \
    X(settingNumber, cfgVelTHC, "VelTHC", 90.0, savedAtStop, "Vel THC", "%", 0.0, 100.0)                    \
    X(settingNumber, cfgVelProbe, "VelProbe", 70.0, savedAtStop, "Vel probe", "%", 0.0, 100.0)              \
    X(settingNumber, cfgVelMinTHC, "VelMinTHC", 10.0, savedAtStop, "Vel min THC", "%", 0.0, 100.0)          \
    X(settingNumber, cfgStepsPerMM, "StepsPerMM", 500.0, savedAtStop, "Pasos/mm", "", stepsPerMmLow,        \
      stepsPerMmHigh)                                                                                         \
    X(settingFlag, enableProbe, "ProbeEnable", 1, keptByHand, nullptr, "", 0, 0)                            \
    X(settingFlag, enableArranca, "ArrancaPlasma", 1, keptByHand, nullptr, "", 0, 0)                        \
    X(settingFlag, enableTransfer, "Transfer", 1, keptByHand, nullptr, "", 0, 0)                            \
    X(settingFlag, enableReturn, "ReturnUp", 1, keptByHand, nullptr, "", 0, 0)                              \
    X(settingFlag, enableTHC, "THCEnable", 1, keptByHand, nullptr, "", 0, 0)                                \
    X(settingFlag, invProbe, "InvProbe", 0, keptByHand, nullptr, "", 0, 0)                                  \
    X(settingFlag, invReady, "InvReady", 0, keptByHand, nullptr, "", 0, 0)                                  \
    X(settingFlag, invProbeEn, "InvProbeEnable", 0, keptByHand, nullptr, "", 0, 0)                          \
    X(settingFlag, invDir, "InvDir", 0, keptByHand, nullptr, "", 0, 0)                                      \
    X(settingSwitch, autoConnect, "AutoConectar", 0, keptByHand, nullptr, "", 0, 0)                         \
    X(settingPort, port, "Puerto", 0, savedByCare, nullptr, "", 0, 0)                                       \
    X(settingSeconds, silenceMs, "SinDatos", 0, keptByHand, nullptr, "", 0, 0)                              \
    X(settingPath, arcLog, "ArcLog", 0, keptByHand, nullptr, "", 0, 0)
// clang-format on
