// The exchange with the THC device on every host Update.
#pragma once
#include "bounds.h"

// The user DRO that shows the arc voltage the device reports.
enum { arcVoltageDro = 1000 };

// What the device said last. It outlives connections: the window shows it
// until a new line replaces it.
struct Telemetry {
    char lastTelemetry[telemetryBufSize]; // last non-empty line, without its line feed
    int lastTelemetryLen;
};

extern Telemetry telemetry;

// One protocol step: configuration when due, host values in, one frame out,
// then the telemetry bytes that have already arrived.
void sendFrame();
// The twelve "CFG:" lines, once per connection.
void sendCFG();
