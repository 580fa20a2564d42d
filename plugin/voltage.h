// Arc voltage in a telemetry line from the THC device.
#pragma once

// The number after the first "V:" in a terminated line, or -1 when the line
// has no "V:". Text after the marker that is no decimal number gives 0.
double extractVoltage(const char *line);
