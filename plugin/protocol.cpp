#include "protocol.h"

#include "arc_log.h"
#include "bounds.h"
#include "frame_format.h"
#include "interface_map.h"
#include "link_care.h"
#include "serial.h"
#include "settings.h"
#include "value_ranges.h"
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

// The values sent that lay out of their range, as the cut log last noted
// them: a note is made once per value and connection, not per frame, so that
// each connection's block tells its own. Update's thread only.
struct RangeNotes {
    unsigned long connection;
    bool out[valueRangeCount];
    double noted[valueRangeCount];
};
RangeNotes rangeNotes = {};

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

static void takeLine(void *context, const char *line)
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
static void takeTelemetry(const HostLink &host)
{
    serialTakeLines(takeLine, const_cast<HostLink *>(&host));
}

// A value out of its range goes into the cut log once, when it first lies
// out and each time it changes while it does.
static void noteValuesOutOfRange()
{
    unsigned long connection = serialFacts().connectionCount;
    if (connection != rangeNotes.connection)
        rangeNotes = RangeNotes{connection, {}, {}};
    Settings s = currentSettings();
    for (int i = 0; i < valueRangeCount; ++i) {
        const ValueRange &range = valueRanges[i];
        double v = s.*range.value;
        bool out = !withinRange(range, v);
        double was = rangeNotes.noted[i];
        bool same = was == v || (std::isnan(was) && std::isnan(v));
        if (out && (!rangeNotes.out[i] || !same)) {
            char text[statusTextSize];
            formatOutOfRange(range, s, text, sizeof text);
            arcLogWarning(text);
            rangeNotes.noted[i] = v;
        }
        rangeNotes.out[i] = out;
    }
}

void sendFrame(const HostLink &host)
{
    if (!serialConnected())
        return;
    sendCFG();
    readHostValues(host);
    writeParameterFrame();
    noteValuesOutOfRange();
    takeTelemetry(host);
}
