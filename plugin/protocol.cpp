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
// What the last frame carried; the window reads it.
SentValues lastSent = {};
bool sentOnce = false;

} // namespace

SentValues lastSentValues()
{
    if (sentOnce)
        return lastSent;
    SentValues loaded;
    loaded.settings = currentSettings();
    loaded.check = checkRanges(loaded.settings);
    return loaded;
}

int lastTelemetryLine(char *buf, size_t size)
{
    if (size == 0)
        return 0;
    snprintf(buf, size, "%s", telemetry.lastTelemetry);
    return telemetry.lastTelemetryLen;
}

// The twelve "CFG:" lines for the settings as they stand, each with its line
// feed, for the link to send when its connection has not had them.
struct CfgLines {
    char text[cfgLineCount][cfgLineBufSize];
    const char *lines[cfgLineCount];
};

static void formatCfgLines(const Settings &s, CfgLines &cfg)
{
    for (int i = 0; i < cfgLineCount; ++i) {
        formatCfgLine(i, s, cfg.text[i], sizeof cfg.text[i]);
        cfg.lines[i] = cfg.text[i];
    }
}

static void takeLine(const HostLink &host, const char *line)
{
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

// While a port is open: the configuration as it stood before this Update's
// values and the frame with them, then the lines that have already arrived.
// The host is asked before the link's lock is taken: none of its callbacks
// runs under a lock of the plug-in's. Whether the connection has had the
// configuration is decided as its lines go out, under that lock, so that a
// Conectar on another thread in between starts its connection with them too.
static void sendAndTake(const HostLink &host)
{
    CfgLines cfg;
    formatCfgLines(currentSettings(), cfg);
    SentValues sent;
    sent.settings = refreshSettingsFromHost(host);
    sent.check = checkRanges(sent.settings);
    char frame[frameBufSize];
    formatFrame(sent.settings, frame, sizeof frame);
    serialSendFrame(cfg.lines, cfgLineCount, frame);
    lastSent = sent;
    sentOnce = true;
    arcLogFrameSent(sent.settings, sent.check);
    serialTakeLines(takeLine, host);
}

void exchangeWithThc(const HostLink &host)
{
    linkCareBeforeUpdate();
    arcLogBeforeUpdate(serialFacts());
    if (serialConnected())
        sendAndTake(host);
    LinkFacts after = serialFacts(); // the link as this Update leaves it, for both
    linkCareAfterUpdate(host.SetDRO, after);
    arcLogAfterUpdate(after);
}
