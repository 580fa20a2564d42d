// Arc voltage in a telemetry line from the THC device.
#pragma once

// The number after the first "V:" in a terminated line, or -1 when the line
// carries no reading: no "V:", or text after it that is no decimal number.
double extractVoltage(const char *line);
