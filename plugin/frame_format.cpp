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

static const char *polarity(int inverted) { return inverted ? "INVERTED" : "NORMAL"; }

int formatCfgLine(int index, const FrameInput &in, char *buf, size_t size)
{
    // The device applies the lines in this order and stores them on SAVE.
    const char *name = nullptr;
    const char *value = "NORMAL";
    switch (index) {
    case 0:
        name = "START_IN";
        break;
    case 1:
        name = "START_OUT";
        break;
    case 2:
        name = "READY";
        value = polarity(in.invReady);
        break;
    case 3:
        name = "DOWN_IN";
        break;
    case 4:
        name = "UP_IN";
        break;
    case 5:
        name = "PROBE";
        value = polarity(in.invProbe);
        break;
    case 6:
        name = "STEP_IN";
        break;
    case 7:
        name = "STEP_OUT";
        break;
    case 8:
        name = "DIR_IN";
        break;
    case 9:
        name = "DIR_OUT";
        value = polarity(in.invDir);
        break;
    case 10:
        name = "PROBEEN";
        value = polarity(in.invProbeEn);
        break;
    case 11:
        return clampLength(snprintf(buf, size, "CFG:SAVE\n"), size);
    default:
        return -1;
    }
    return clampLength(snprintf(buf, size, "CFG:%s,%s\n", name, value), size);
}
