// The cut log, off unless the settings file names one (ArcLog=<file>): each
// reading that reaches the arc voltage DRO becomes a CSV row, with the
// connects and disconnects as rows of their own. Everything runs on Update's
// thread; the rows are gathered in memory and written in one go at the end
// of an Update, about once a second; a log that cannot be written stops and
// says why, and the link goes on as if there were none.
#pragma once
#include "link_facts.h"
#include "value_ranges.h"
#include "value_reset.h"

// The settings file's ArcLog value (SetProName, after the settings): starts,
// moves or ends the log; `link` is the link as it stands.
void loadArcLogSetting(const LinkFacts &link);
// Update's first step: rows for what the window did since the last Update
// (a connect, a disconnect), from the link as it stands now.
void arcLogBeforeUpdate(const LinkFacts &link);
// A reading that went to the arc voltage DRO in this Update.
void arcLogReading(double volts);
// The frame of this Update went out with `sent`, `check` its ranges: a value
// in it that the THC cannot mean gets an event row ("IHS 5500 mm"), once per
// value and block; the readings that follow carry its values.
void arcLogFrameSent(const Settings &sent, const RangeCheck &check);
// The operator set these values back to their defaults from the window (any
// thread): one event row each ("reset IHS 7 mm") in the next Update's block.
void arcLogValuesReset(const ValueResets &resets);
// Update's last step: a hang-up in this Update, then the rows to disk.
void arcLogAfterUpdate(const LinkFacts &link);
// The plug-in stops or is unloaded: the open block is ended and the file closed.
void closeArcLog(const LinkFacts &link);
// Why the log stopped, once (a system error code), or 0.
unsigned long takeArcLogProblem();
