// Arc voltage in a telemetry line from the THC device.
#pragma once

// The number after the first "V:" in a terminated line (a comma ends it);
// 0 when no number follows the marker; -1 when the line has no "V:".
double extractVoltage(const char *line);
