// The exchange with the THC device on every host Update.
#pragma once
#include "bounds.h"

// The user DRO that shows the arc voltage the device reports.
enum { arcVoltageDro = 1000 };

extern int cfgSent;                          // configuration sent on this connection
extern char lastTelemetry[telemetryBufSize]; // last non-empty line from the device
extern int lastTelemetryLen;

// One protocol step: configuration when due, host values in, one frame out,
// then the telemetry bytes that have already arrived.
void sendFrame();
// The twelve "CFG:" lines, once per connection.
void sendCFG();
