#include "frame_format.h"
#include "convert.h"

#include <cstdio>

int stepPeriod(double percent)
{
    // Maps 1 % to 1667 and 100 % to 100000 steps per second, linearly; the
    // order of operations matches the device firmware's own arithmetic.
    double rate = ((percent - 1.0) * 98333.0) / 99.0 + 1667.0;
    if (!(rate > 0.0))
        return 100; // zero, negative or NaN rate: the slowest safe period
    double ticks = 10000000.0 / rate;
    if (ticks >= 2147483648.0)
        return 100; // too long a period for the device to hold
    int period = truncToInt32(ticks);
    return period < 100 ? 100 : period;
}

static int clampLength(int written, size_t size)
{
    if (written < 0)
        return 0;
    if (size == 0)
        return 0;
    return static_cast<size_t>(written) >= size ? static_cast<int>(size - 1) : written;
}

int formatFrame(const FrameInput &in, char *buf, size_t size)
{
    int n = snprintf(buf, size, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,0,%d,%d,%d,%d,%d,0,0,0\n",
                     truncToInt32(in.vSetpoint), truncToInt32(in.startDelay * 1000.0),
                     truncToInt32(in.ihs * in.stepsPerMM), stepPeriod(in.velTHC),
                     stepPeriod(in.velProbe), stepPeriod(in.velMinTHC), in.enableProbe,
                     in.enableArranca, in.enableTransfer, in.enableReturn, in.enableTHC,
                     in.invProbe, in.invReady, in.invProbeEn, in.invDir);
    return clampLength(n, size);
}

int formatReadable(const FrameInput &in, char *buf, size_t size)
{
    int n = snprintf(buf, size, "%d,%d,%d,%d%%,%d%%,%d%%,%d,%d,%d,%d,0,%d,0,0,0,0,0,0,0",
                     truncToInt32(in.vSetpoint), truncToInt32(in.startDelay * 1000.0),
                     truncToInt32(in.ihs * in.stepsPerMM), truncToInt32(in.velTHC),
                     truncToInt32(in.velProbe), truncToInt32(in.velMinTHC), in.enableProbe,
                     in.enableArranca, in.enableTransfer, in.enableReturn, in.enableTHC);
    return clampLength(n, size);
}

// The device applies the lines in this order and stores them on the closing
// SAVE. A line without an inversion flag is always NORMAL.
static const struct {
    const char *name;
    int FrameInput::*inverted;
} cfgLines[cfgLineCount - 1] = {
    {"START_IN", nullptr},
    {"START_OUT", nullptr},
    {"READY", &FrameInput::invReady},
    {"DOWN_IN", nullptr},
    {"UP_IN", nullptr},
    {"PROBE", &FrameInput::invProbe},
    {"STEP_IN", nullptr},
    {"STEP_OUT", nullptr},
    {"DIR_IN", nullptr},
    {"DIR_OUT", &FrameInput::invDir},
    {"PROBEEN", &FrameInput::invProbeEn},
};

int formatCfgLine(int index, const FrameInput &in, char *buf, size_t size)
{
    if (index == cfgLineCount - 1)
        return clampLength(snprintf(buf, size, "CFG:SAVE\n"), size);
    if (index < 0 || index >= cfgLineCount - 1)
        return -1;
    const auto &line = cfgLines[index];
    const char *value = line.inverted && in.*line.inverted ? "INVERTED" : "NORMAL";
    return clampLength(snprintf(buf, size, "CFG:%s,%s\n", line.name, value), size);
}
