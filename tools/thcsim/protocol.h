// What the THC device receives: the twelve configuration lines, the
// 19-field parameter frame, and the line assembly in front of both.
// Pure logic, no I/O, so every rule here is unit-tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace thcsim {

// Longest line the device accepts, line feed excluded. The host side never
// sends more than 188 bytes; anything past this is a broken sender.
constexpr size_t maxLineLen = 254;
constexpr int cfgLineCount = 12;
constexpr int frameFieldCount = 19;

// --- line assembly -------------------------------------------------------

struct LineAssembler {
    std::string cur;  // bytes of the line being gathered (up to maxLineLen)
    size_t total = 0; // bytes seen since the last line feed, kept or not
};

struct RxLine {
    std::string text;  // the line without its line feed (cut if overlong)
    size_t length = 0; // real length of the line as received
    bool overlong = false;
};

// Feeds one received byte. Returns true when it completed a line (a line
// feed), which is then stored in *out.
bool feedByte(LineAssembler *la, char c, RxLine *out);

// --- configuration sequence ----------------------------------------------

struct CfgState {
    int next = 0;                    // index (0..11) of the line expected next
    bool broken = false;             // a line of this sequence was missing or wrong
    bool saved = false;              // CFG:SAVE closed a complete sequence
    int inverted[cfgLineCount] = {}; // 1 where the line said INVERTED
};

// Name of configuration line i (0-based): "START_IN" ... "SAVE".
const char *cfgName(int index);

// Checks one line that starts with "CFG:" against the sequence and advances
// it. Returns an empty string when the line is valid, else what is wrong.
// *index receives the line's position (0-based) or -1 when unknown.
// A CFG:START_IN always starts a new sequence (every connect sends one).
std::string acceptCfgLine(CfgState *st, const std::string &line, int *index);

// Inversion flags as the device saved them (valid when st.saved).
int cfgInvReady(const CfgState &st);
int cfgInvProbe(const CfgState &st);
int cfgInvDir(const CfgState &st);
int cfgInvProbeEn(const CfgState &st);

// --- parameter frame -----------------------------------------------------

struct Frame {
    int32_t setpoint;     // field 1, volts
    int32_t startDelayMs; // field 2
    int32_t ihsSteps;     // field 3
    int32_t periodThc;    // fields 4..6, step periods
    int32_t periodProbe;
    int32_t periodMinThc;
    int32_t enableProbe; // fields 7..10, 12
    int32_t enableArranca;
    int32_t enableTransfer;
    int32_t enableReturn;
    int32_t enableThc;
    int32_t invProbe; // fields 13..16
    int32_t invReady;
    int32_t invProbeEn;
    int32_t invDir;
};

// Parses and checks one frame line (no line feed). Returns an empty string
// and fills *out when valid, else a message naming the first fault.
std::string parseFrame(const std::string &line, Frame *out);

// Returns an empty string when the frame's inversion fields agree with the
// saved configuration, else which of them differ.
std::string checkFrameAgainstCfg(const Frame &f, const CfgState &st);

// One readable line (no line feed) with every decoded value.
std::string describeFrame(const Frame &f);

bool sameFrame(const Frame &a, const Frame &b);

// Printable form of received bytes for messages: C escapes for control and
// non-ASCII bytes, cut with "..." after max input bytes.
std::string quoteBytes(const std::string &s, size_t max = 80);

} // namespace thcsim
