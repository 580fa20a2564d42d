/*
 * Checks what the THC device receives, with no I/O. feedByte cuts the byte stream into lines,
 * acceptCfgLine walks the twelve CFG lines in their fixed order through a CfgState, and parseFrame
 * turns a comma-separated line of nineteen integers into a Frame. checkFrameAgainstCfg then
 * compares each frame with the inversion flags the CFG lines recorded, and describeFrame,
 * sameFrame and quoteBytes serve the printed output. Each check returns an empty string for good
 * input and otherwise one message naming the first fault.
 */
#include "protocol.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace thcsim {

// Example: 300 bytes and then a line feed yield text of the first 254 bytes, length 300 and
// overlong set; a bare line feed yields an empty line. Carriage returns are kept as ordinary bytes
// and left for parseFrame to reject.
bool feedByte(LineAssembler *la, char c, RxLine *out)
{
    if (c == '\n') {
        out->text = la->cur;
        out->length = la->total;
        out->overlong = la->total > maxLineLen;
        // Both are reset so the next line counts from zero, whether or not this one was overlong.
        la->cur.clear();
        la->total = 0;
        return true;
    }
    // Keep a bounded prefix only: a sender that never ends its line must
    // not make us grow without limit.
    if (la->cur.size() < maxLineLen)
        la->cur.push_back(c);
    la->total++;
    return false;
}

// --- configuration sequence ----------------------------------------------

namespace {

// The order is the order the sequence must arrive in; CfgState.next and inverted use these
// indices, and cfgSaveIndex and the cfgInv accessors depend on them.
const char *const cfgNames[cfgLineCount] = {
    "START_IN", "START_OUT", "READY",  "DOWN_IN", "UP_IN",   "PROBE",
    "STEP_IN",  "STEP_OUT",  "DIR_IN", "DIR_OUT", "PROBEEN", "SAVE",
};
constexpr int cfgSaveIndex = 11;

int findCfgName(const std::string &name)
{
    for (int i = 0; i < cfgLineCount; i++)
        if (name == cfgNames[i])
            return i;
    return -1;
}

// A message longer than the 512-byte buffer is cut by vsnprintf; quoted input is already shortened
// by quoteBytes before it gets here.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

} // namespace

const char *cfgName(int index)
{
    return index >= 0 && index < cfgLineCount ? cfgNames[index] : "?";
}

std::string acceptCfgLine(CfgState *st, const std::string &line, int *index)
{
    *index = -1;
    // A line shorter than four bytes simply compares unequal, so "CF" is refused here too.
    if (line.compare(0, 4, "CFG:") != 0)
        return "not a configuration line";
    std::string body = line.substr(4);
    size_t comma = body.find(',');
    // Without a comma the whole body is the name, as in "CFG:SAVE".
    std::string name = body.substr(0, comma);
    int i = findCfgName(name);
    if (i < 0)
        return fmt("unknown configuration item \"%s\"", quoteBytes(name, 40).c_str());
    *index = i;

    // Lines refused from here on have set *index but return before st is touched, so a bad value
    // neither advances nor breaks the sequence.
    int inverted = 0;
    if (i == cfgSaveIndex) {
        if (comma != std::string::npos)
            return "CFG:SAVE takes no value";
    } else {
        if (comma == std::string::npos)
            return fmt("CFG:%s has no value (NORMAL or INVERTED)", cfgNames[i]);
        std::string value = body.substr(comma + 1);
        if (value == "INVERTED")
            inverted = 1;
        else if (value != "NORMAL")
            return fmt("CFG:%s value \"%s\" is neither NORMAL nor INVERTED", cfgNames[i],
                       quoteBytes(value, 40).c_str());
    }

    // START_IN resets everything and then goes on through the in-order path below, which records
    // its value and sets next to 1.
    if (i == 0) { // every connect starts over with START_IN
        *st = CfgState();
    } else if (i != st->next) {
        // Resynchronise behind the line we got, so one lost line yields one
        // message, and remember that this sequence cannot be saved.
        std::string expected = st->next < cfgLineCount ? cfgNames[st->next] : "CFG:START_IN";
        // Example: with next 3 (DOWN_IN), an UP_IN line gives "CFG:UP_IN out of order (expected
        // CFG:DOWN_IN)" and next becomes 5. After SAVE next is 12, which names no line, so
        // START_IN is expected and the extra "CFG:" is left out because that text already has it.
        std::string msg = fmt("CFG:%s out of order (expected %s%s)", cfgNames[i],
                              st->next < cfgLineCount ? "CFG:" : "", expected.c_str());
        st->broken = true;
        st->saved = false;
        st->next = i + 1;
        if (i != cfgSaveIndex)
            st->inverted[i] = inverted;
        return msg;
    }
    st->inverted[i] = inverted;
    st->next = i + 1;
    if (i == cfgSaveIndex) {
        // broken stays set until the next START_IN, so even an in-order SAVE after a lost line
        // saves nothing.
        if (st->broken)
            return "CFG:SAVE closes an incomplete sequence; nothing saved";
        st->saved = true;
    }
    return "";
}

// Indices 2, 5, 9 and 10 are READY, PROBE, DIR_OUT and PROBEEN in cfgNames.
int cfgInvReady(const CfgState &st) { return st.inverted[2]; }
int cfgInvProbe(const CfgState &st) { return st.inverted[5]; }
int cfgInvDir(const CfgState &st) { return st.inverted[9]; }
int cfgInvProbeEn(const CfgState &st) { return st.inverted[10]; }

// --- parameter frame -----------------------------------------------------

namespace {

// Decimal integer as printf's %d writes it: optional minus, no plus, no
// leading zeros, no "-0", within 32 bits.
bool parseCanonicalInt(const std::string &s, int32_t *out, std::string *why)
{
    size_t p = 0;
    bool neg = false;
    if (s.empty()) {
        *why = "is empty";
        return false;
    }
    if (s[0] == '-') {
        neg = true;
        p = 1;
    }
    if (p == s.size()) {
        *why = "has no digits";
        return false;
    }
    for (size_t k = p; k < s.size(); k++)
        if (s[k] < '0' || s[k] > '9') {
            *why = "is not a decimal integer";
            return false;
        }
    // Runs after the digit scan: "0" passes, while "007" and "-07" do not.
    if (s[p] == '0' && s.size() - p > 1) {
        *why = "has a leading zero";
        return false;
    }
    // The leading-zero test already refuses "-00", so only "-0" itself is left.
    if (neg && s == "-0") {
        *why = "is a negative zero";
        return false;
    }
    // More than ten digits cannot fit in 32 bits, and stopping here keeps the sum below inside
    // int64_t; with ten digits the sum is range-checked, so "-2147483648" passes and "2147483648"
    // fails.
    if (s.size() - p > 10) {
        *why = "is out of the 32-bit range";
        return false;
    }
    int64_t v = 0;
    for (size_t k = p; k < s.size(); k++)
        v = v * 10 + (s[k] - '0');
    if (neg)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX) {
        *why = "is out of the 32-bit range";
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

// Indexed by field number minus one, for messages only.
const char *const fieldNames[frameFieldCount] = {
    "setpoint",        "start delay",       "IHS steps",
    "THC step period", "probe step period", "min THC step period",
    "probe enable",    "arranca enable",    "transfer enable",
    "return enable",   "reserved",          "THC enable",
    "probe inversion", "ready inversion",   "probe-enable inversion",
    "dir inversion",   "reserved",          "reserved",
    "reserved",
};

} // namespace

std::string parseFrame(const std::string &line, Frame *out)
{
    // The whole line is scanned first, so a stray control byte is reported by its 1-based position
    // before any field is looked at.
    for (size_t k = 0; k < line.size(); k++) {
        unsigned char c = static_cast<unsigned char>(line[k]);
        if (c == '\r')
            return fmt("carriage return at byte %zu (lines end with a line feed only)", k + 1);
        if (c < 0x20 || c > 0x7e)
            return fmt("non-printable byte 0x%02x at byte %zu", c, k + 1);
    }
    int32_t v[frameFieldCount];
    int n = 0;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        std::string field =
            line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Fields past the nineteenth are counted but not parsed, so 20 fields give "20 fields
        // instead of 19"; a trailing comma adds an empty last field, refused as "is empty" when it
        // falls within the first 19.
        if (n < frameFieldCount) {
            std::string why;
            if (!parseCanonicalInt(field, &v[n], &why))
                return fmt("field %d (%s) \"%s\" %s", n + 1, fieldNames[n],
                           quoteBytes(field, 24).c_str(), why.c_str());
        }
        n++;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (n != frameFieldCount)
        return fmt("%d fields instead of %d", n, frameFieldCount);
    // Field numbers here are 1-based, hence v[z - 1]; fields 11 and 17 to 19 are reserved and must
    // be 0.
    const int zeroFields[] = {11, 17, 18, 19};
    for (int z : zeroFields)
        if (v[z - 1] != 0)
            return fmt("field %d (reserved) is %d, must be 0", z, v[z - 1]);
    // Fields 4 to 6 are the three step periods; each must be at least 100.
    for (int p = 4; p <= 6; p++)
        if (v[p - 1] < 100)
            return fmt("field %d (%s) is %d, below the shortest period 100", p, fieldNames[p - 1],
                       v[p - 1]);

    out->setpoint = v[0];
    out->startDelayMs = v[1];
    out->ihsSteps = v[2];
    out->periodThc = v[3];
    out->periodProbe = v[4];
    out->periodMinThc = v[5];
    out->enableProbe = v[6];
    out->enableArranca = v[7];
    out->enableTransfer = v[8];
    out->enableReturn = v[9];
    // The reserved field 11 (v[10]) is not stored, so enableThc comes from v[11], field 12.
    out->enableThc = v[11];
    out->invProbe = v[12];
    out->invReady = v[13];
    out->invProbeEn = v[14];
    out->invDir = v[15];
    return "";
}

std::string checkFrameAgainstCfg(const Frame &f, const CfgState &st)
{
    std::string diff;
    // Only zero against nonzero is compared, so a frame value of 2 counts as inverted; every
    // mismatch is listed, joined by ", ", e.g. "dir inversion 1 but configured NORMAL".
    auto cmp = [&](const char *what, int32_t frameVal, int cfgVal) {
        if ((frameVal != 0) != (cfgVal != 0)) {
            if (!diff.empty())
                diff += ", ";
            diff += fmt("%s %d but configured %s", what, frameVal, cfgVal ? "INVERTED" : "NORMAL");
        }
    };
    cmp("probe inversion", f.invProbe, cfgInvProbe(st));
    cmp("ready inversion", f.invReady, cfgInvReady(st));
    cmp("probe-enable inversion", f.invProbeEn, cfgInvProbeEn(st));
    cmp("dir inversion", f.invDir, cfgInvDir(st));
    return diff;
}

std::string describeFrame(const Frame &f)
{
    return fmt(
        "setpoint %d V, start delay %d ms, IHS %d steps, step periods thc %d probe %d min %d, "
        "enable probe %d arranca %d transfer %d return %d thc %d, "
        "invert probe %d ready %d probeen %d dir %d",
        f.setpoint, f.startDelayMs, f.ihsSteps, f.periodThc, f.periodProbe, f.periodMinThc,
        f.enableProbe, f.enableArranca, f.enableTransfer, f.enableReturn, f.enableThc, f.invProbe,
        f.invReady, f.invProbeEn, f.invDir);
}

// Compares raw bytes; Frame holds only int32_t members, and a successful parseFrame writes every
// one of them, so two parsed frames are equal exactly when all their fields match.
bool sameFrame(const Frame &a, const Frame &b) { return memcmp(&a, &b, sizeof a) == 0; }

std::string quoteBytes(const std::string &s, size_t max)
{
    std::string r;
    // max counts input bytes, and each byte may grow to four output bytes as \xNN; e.g. the bytes
    // 0x01 'A' become "\x01A".
    size_t n = s.size() < max ? s.size() : max;
    for (size_t k = 0; k < n; k++) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        switch (c) {
        case '\r':
            r += "\\r";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\t':
            r += "\\t";
            break;
        case '\\':
            r += "\\\\";
            break;
        case '"':
            r += "\\\"";
            break;
        default:
            if (c < 0x20 || c > 0x7e)
                r += fmt("\\x%02x", c);
            else
                r.push_back(static_cast<char>(c));
        }
    }
    // "..." marks that the input was cut, not the output.
    if (s.size() > max)
        r += "...";
    return r;
}

} // namespace thcsim
