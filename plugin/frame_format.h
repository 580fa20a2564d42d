// Texts sent to the THC device and shown in the link window. Pure formatting,
// no Win32, so every byte of them is unit-tested natively.
#pragma once
#include <cstddef>

// The cutting parameters as they stand when a frame is built.
struct FrameInput {
    double vSetpoint, startDelay, ihs, stepsPerMM;
    double velTHC, velProbe, velMinTHC;
    int enableProbe, enableArranca, enableTransfer, enableReturn, enableTHC;
    int invProbe, invReady, invProbeEn, invDir;
};

// Buffer sizes the callers use.
enum { frameBufSize = 256, readableBufSize = 128, cfgLineBufSize = 128 };
// Lines of the configuration sequence, "CFG:SAVE" being the last.
enum { cfgLineCount = 12 };

// Step period in device timer ticks for a speed percentage; never below 100.
int stepPeriod(double percent);

// The 19-field parameter frame with its line feed. Returns the length written.
int formatFrame(const FrameInput &in, char *buf, size_t size);

// The frame's values as the operator reads them (speeds in percent), no line feed.
int formatReadable(const FrameInput &in, char *buf, size_t size);

// Configuration line `index` (0 = "CFG:START_IN,...", 11 = "CFG:SAVE") with its
// line feed. Returns the length written, or -1 for an index out of range.
int formatCfgLine(int index, const FrameInput &in, char *buf, size_t size);
