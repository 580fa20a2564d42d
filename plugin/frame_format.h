// Texts sent to the THC device and shown in the link window. Pure formatting,
// no Win32, so every byte of them is unit-tested natively.
#pragma once
#include "bounds.h"
#include "setting_table.h"

#include <cstddef>

// Lines of the configuration sequence, "CFG:SAVE" being the last; the build
// holds it to the table of lines in frame_format.cpp.
enum { cfgLineCount = 12 };

// A speed as the frame carries it: below 0 % or not a number as 0 %, the
// slowest; above 100 % as 100 %, whose step period is already the shortest
// the device takes.
double speedSent(double percent);

// The IHS field as the frame carries it: the height times the steps per
// millimetre, truncated, in motor steps.
int ihsStepsSent(const Settings &s);

// Step period in device timer ticks for a speed percentage; never below 100.
int stepPeriod(double percent);

// The parameter frame with its line feed. Returns the length written.
int formatFrame(const Settings &s, char *buf, size_t size);

// The frame's values as the operator reads them, no line feed: the speeds in
// percent as they are sent (speedSent, truncated).
int formatReadable(const Settings &s, char *buf, size_t size);

// How the frame carries a number setting, as valueSent gives it.
enum SentForm {
    sentNot,         // the frame does not carry it
    sentWhole,       // the number cut to a whole one, in the setting's unit
    sentThousandths, // a thousandth of the setting's unit each (the start delay in ms)
    sentSteps,       // motor steps: the IHS distance times the steps per mm
    sentPercent,     // a speed: the percent the step period sent stands for
};
// What the device gets for the number setting `number` of s, as the operator
// reads it: the frame's whole number, or for a speed the percent as sent
// (speedSent, cut to a whole one as TX shows it) rather than its step period.
// *form says which; 0 and sentNot for a setting the frame does not carry.
int valueSent(const Settings &s, double Settings::*number, SentForm *form);

// Configuration line `index` (0 = "CFG:START_IN,...", 11 = "CFG:SAVE") with its
// line feed. Returns the length written, or -1 for an index out of range.
int formatCfgLine(int index, const Settings &s, char *buf, size_t size);
