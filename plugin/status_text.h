// Status texts of the link window that depend on a system error code.
#pragma once
#include <cstddef>

// The text for a port that failed to open with the given last-error code.
void formatOpenError(unsigned long code, const char *port, char *buf, size_t size);

// A received line as the RX view shows it: a trailing carriage return dropped.
void formatRxLine(const char *line, char *buf, size_t size);
