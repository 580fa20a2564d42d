#include "protocol.h"

#include "arc_log.h"
#include "frame_format.h"
#include "host.h"
#include "serial.h"
#include "voltage.h"

#include <cmath>
#include <cstring>

Telemetry telemetry = {};

void sendCFG()
{
    if (serialLink.cfgSent == 1 || !serialLink.connected)
        return;
    // Marked first: a sequence cut short by a failed write is not repeated on
    // this connection.
    serialLink.cfgSent = 1;
    char line[cfgLineBufSize];
    for (int i = 0; i < cfgLineCount; ++i) {
        formatCfgLine(i, settings, line, sizeof line);
        serialWrite(line);
    }
}

static void takeLine(const char *line)
{
    strncpy(telemetry.lastTelemetry, line, sizeof telemetry.lastTelemetry - 1);
    telemetry.lastTelemetry[sizeof telemetry.lastTelemetry - 1] = '\0';
    telemetry.lastTelemetryLen = static_cast<int>(strlen(telemetry.lastTelemetry));
    double volts = extractVoltage(line);
    // No marker (-1), a negative figure or one past the double range leaves
    // the DRO as it was.
    if (!std::isfinite(volts) || volts < 0.0)
        return;
    if (host.SetDRO)
        host.SetDRO(arcVoltageDro, volts);
    arcLogReading(volts);
}

void sendFrame()
{
    if (!serialLink.connected)
        return;
    sendCFG();
    readHostSettings(settings, host.GetDRO, host.GetLED);

    char frame[frameBufSize];
    formatFrame(settings, frame, sizeof frame);
    serialWrite(frame);

    // Only what already waits: on a silent line no read is made at all. A
    // failed query closes the link.
    unsigned long queued = 0;
    if (serialQueued(&queued))
        drainQueue(serialLink.reader, queued, serialRead, takeLine);
}
