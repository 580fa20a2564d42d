// One Update's exchange with the THC device, and what it leaves for the
// window: protocol.cpp owns what was sent last and what the device said last.
#pragma once
#include "host.h"
#include "setting_table.h"
#include "value_ranges.h"

#include <cstddef>

// The whole of one host Update, in order: the link's care (an attempt due),
// the cut log's look at the link, then while a port is open the host's
// values read once, the configuration when the connection has not had it and
// the frame, the values sent and their range check handed to the cut log and
// kept for the window, the telemetry that has already arrived; last the
// link as the Update leaves it, to the care and the cut log.
void exchangeWithThc(const HostLink &host);

// The values the last frame carried, and which of them the THC cannot mean.
struct SentValues {
    Settings settings;
    RangeCheck check;
};
// As the last Update that sent a frame left them; the settings as loaded
// before any.
SentValues lastSentValues();

// The last non-empty line the device sent, without its line feed, into buf
// (size bytes, cut to fit): its length, 0 while none came. It outlives
// connections: the window shows it until a new line replaces it.
int lastTelemetryLine(char *buf, size_t size);
