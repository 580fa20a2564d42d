#include "protocol.h"

#include "arc_log.h"
#include "bounds.h"
#include "frame_format.h"
#include "interface_map.h"
#include "link_care.h"
#include "serial.h"
#include "settings.h"
#include "voltage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// What the device said last.
struct Telemetry {
    char lastTelemetry[telemetryBufSize] = ""; // last non-empty line, without its line feed
    int lastTelemetryLen = 0;
};

Telemetry telemetry = {};

} // namespace

int lastTelemetryLine(char *buf, size_t size)
{
    if (size == 0)
        return 0;
    snprintf(buf, size, "%s", telemetry.lastTelemetry);
    return telemetry.lastTelemetryLen;
}

// The twelve "CFG:" lines, once per connection.
static void sendCFG()
{
    if (serialCfgSent())
        return;
    // Marked first: a sequence cut short by a failed write is not repeated on
    // this connection.
    serialMarkCfgSent();
    Settings s = currentSettings();
    char line[cfgLineBufSize];
    for (int i = 0; i < cfgLineCount; ++i) {
        formatCfgLine(i, s, line, sizeof line);
        serialWrite(line);
    }
}

static void readHostValues(const HostLink &host)
{
    refreshSettingsFromHost(host.GetDRO, host.GetLED);
}

static void writeParameterFrame()
{
    char frame[frameBufSize];
    formatFrame(currentSettings(), frame, sizeof frame);
    serialWrite(frame);
}

static void takeLine(const void *context, const char *line)
{
    const HostLink &host = *static_cast<const HostLink *>(context);
    linkCareLineCame();
    strncpy(telemetry.lastTelemetry, line, sizeof telemetry.lastTelemetry - 1);
    telemetry.lastTelemetry[sizeof telemetry.lastTelemetry - 1] = '\0';
    telemetry.lastTelemetryLen = static_cast<int>(strlen(telemetry.lastTelemetry));
    double volts = extractVoltage(line);
    // No marker (-1), a negative figure or one past the double range leaves
    // the DRO as it was.
    if (!std::isfinite(volts) || volts < 0.0)
        return;
    if (host.SetDRO)
        host.SetDRO(droArcVoltage, volts);
    arcLogReading(volts);
}

// The lines that have already arrived, each in turn.
static void takeTelemetry(const HostLink &host) { serialTakeLines(takeLine, &host); }

void sendFrame(const HostLink &host)
{
    if (!serialConnected())
        return;
    sendCFG();
    readHostValues(host);
    writeParameterFrame();
    arcLogFrameSent();
    takeTelemetry(host);
}
