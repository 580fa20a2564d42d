// The exchange with the THC device on every host Update.
#pragma once

extern int cfgSent;               // configuration sent on this connection
extern char lastTelemetry[512];   // last non-empty line from the device
extern int lastTelemetryLen;

// Most bytes one Update takes from the receive queue, so a chatty device
// cannot hold the host for long while the shown voltage stays current.
enum { maxBytesPerUpdate = 512 };

// One protocol step: configuration when due, host values in, one frame out,
// then the telemetry bytes that have arrived.
void sendFrame();
// The twelve "CFG:" lines, once per connection.
void sendCFG();
