#include "protocol.h"

#include "line_reader.h"
#include "frame_format.h"
#include "host.h"
#include "serial.h"
#include "settings.h"
#include "voltage.h"

#include <cmath>
#include <cstring>

int cfgSent = 0;
char lastTelemetry[telemetryBufSize];
int lastTelemetryLen = 0;

static LineAssembler reader; // outlives connections, like the device's stream

void sendCFG()
{
    if (cfgSent == 1 || !connected)
        return;
    // Marked first: a sequence cut short by a failed write is not repeated on
    // this connection.
    cfgSent = 1;
    FrameInput in = currentFrameInput();
    char line[cfgLineBufSize];
    for (int i = 0; i < cfgLineCount; ++i) {
        formatCfgLine(i, in, line, sizeof line);
        serialWrite(line);
    }
}

static void takeLine(const char *line)
{
    strncpy(lastTelemetry, line, sizeof lastTelemetry - 1);
    lastTelemetry[sizeof lastTelemetry - 1] = '\0';
    lastTelemetryLen = static_cast<int>(strlen(lastTelemetry));
    double volts = extractVoltage(line);
    // No marker (-1), a negative figure or one past the double range leaves
    // the DRO as it was.
    if (std::isfinite(volts) && volts >= 0.0 && SetDRO)
        SetDRO(arcVoltageDro, volts);
}

void sendFrame()
{
    if (!connected)
        return;
    sendCFG();
    readHostSettings(GetDRO, GetLED);

    char frame[frameBufSize];
    formatFrame(currentFrameInput(), frame, sizeof frame);
    serialWrite(frame);

    // Only what already waits: on a silent line no read is made at all. A
    // failed query closes the link.
    unsigned long queued = 0;
    if (serialQueued(&queued))
        drainQueue(reader, queued, serialRead, takeLine);
}
