// The exchange with the THC device on every host Update. protocol.cpp owns
// what the device said last; the window reads it through here.
#pragma once
#include "host.h"

#include <cstddef>

// One protocol step, the body of Update: the configuration when due, the
// host's values in, one frame out, then the telemetry that has already
// arrived. Does nothing while no port is open.
void sendFrame(const HostLink &host);

// The last non-empty line the device sent, without its line feed, into buf
// (size bytes, cut to fit): its length, 0 while none came. It outlives
// connections: the window shows it until a new line replaces it.
int lastTelemetryLine(char *buf, size_t size);
