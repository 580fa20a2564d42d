#include "arc_log.h"

#include "arc_log_format.h"
#include "bounds.h"
#include "plugin_locks.h"
#include "timings.h"
#include "settings.h"
#include "value_ranges.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct ArcLog {
    char path[arcLogPathSize] = "";          // "" while no log is asked for
    unsigned long maxBytes = arcLogMaxBytes; // the size at which the file is renamed
    HANDLE file = INVALID_HANDLE_VALUE;      // open while a connection is logged
    unsigned long fileBytes = 0;             // what the file holds
    char pending[arcLogBufferSize] = "";     // rows gathered in this Update
    size_t used = 0;
    unsigned long loggedConnection = 0; // the connection whose rows are being written, 0 for none
    DWORD loggedOpenedAt = 0;           // GetTickCount when that connection opened
    LinkFacts link;                     // the link as it was last handed in
    // This Update's time and frame, formatted once for all its rows.
    DWORD updateTick = 0;
    char updateTime[arcTimeSize] = "";
    char updateSent[arcSentSize] = "";
    Settings sent;             // what this Update's frame carried
    DWORD lastWrite = 0;       // GetTickCount of the last write of the gathered rows
    int stopped = 0;           // a failure ended the log until the settings are read again
    volatile LONG problem = 0; // the failure's system code, for the window; 0 for none
    // The values sent out of their range that this block has noted, and as
    // what: a note is made once per value, not per frame.
    bool outNoted[valueRangeCount] = {};
    double noted[valueRangeCount] = {};
};

// Brace-initialized, as the serial link is, so nothing runs at load.
ArcLog arcLog = {};

// Values the window set back, until Update's thread takes them; touched
// only while lockNote is held.
ValueResets resetNote = {};

} // namespace

// Every row of one Update carries the time the Update made its first row: the
// clock is read once, not per row, and not at all in an Update without rows.
static void stampUpdate()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    arcLog.updateTick = GetTickCount();
    ClockTime t = {st.wYear,   st.wMonth,  st.wDay,         st.wHour,
                   st.wMinute, st.wSecond, st.wMilliseconds};
    formatIsoTime(t, arcLog.updateTime, sizeof arcLog.updateTime);
    arcLog.updateSent[0] = '\0'; // made at the first reading, after the frame went out
}

static void stampOnce()
{
    if (!arcLog.updateTime[0])
        stampUpdate();
}

// Counted from the logged connection's opening, also for the row that ends it
// after a new one replaced it; one made on the window's thread after this
// Update's stamp counts from 0.
static unsigned long msSinceOpen()
{
    LONG ms = static_cast<LONG>(arcLog.updateTick - arcLog.loggedOpenedAt);
    return ms > 0 ? static_cast<unsigned long>(ms) : 0;
}

static void closeFile()
{
    if (arcLog.file != INVALID_HANDLE_VALUE)
        CloseHandle(arcLog.file);
    arcLog.file = INVALID_HANDLE_VALUE;
}

// Ends the log for good (until the settings are read again) and leaves the
// window the reason; the link is not touched.
static void stopLog(DWORD code)
{
    closeFile();
    arcLog.stopped = 1;
    arcLog.used = 0;
    arcLog.loggedConnection = 0;
    InterlockedExchange(&arcLog.problem, static_cast<LONG>(code ? code : ERROR_WRITE_FAULT));
}

// Whether the open file's last byte is something other than a line end: a
// row torn when the PC stopped, which the next row must not be glued to.
static bool endsTorn(DWORD size)
{
    if (size == 0 || SetFilePointer(arcLog.file, -1, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return false;
    char last = '\n';
    DWORD got = 0;
    bool torn = ReadFile(arcLog.file, &last, 1, &got, nullptr) && got == 1 && last != '\n';
    SetFilePointer(arcLog.file, 0, nullptr, FILE_END);
    return torn;
}

// `tornEnd`, when given, tells whether the file ends in a torn row.
static bool openFile(bool *tornEnd = nullptr)
{
    // Appended to (and read for its last byte), and readable by others while
    // the host runs.
    arcLog.file = CreateFileA(arcLog.path, FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arcLog.file == INVALID_HANDLE_VALUE) {
        stopLog(GetLastError());
        return false;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(arcLog.file, &high);
    arcLog.fileBytes = high ? arcLog.maxBytes : low;
    if (tornEnd)
        *tornEnd = !high && endsTorn(low);
    return true;
}

static void add(const char *row, int len)
{
    if (len <= 0 || arcLog.used + static_cast<size_t>(len) > sizeof arcLog.pending)
        return; // cannot happen within one Update's bytes; a row is dropped rather than split
    memcpy(arcLog.pending + arcLog.used, row, static_cast<size_t>(len));
    arcLog.used += static_cast<size_t>(len);
}

static void addEvent(const char *event, const char *detail)
{
    stampOnce();
    char row[arcRowSize];
    add(row, formatArcEvent(msSinceOpen(), arcLog.updateTime, event, detail, row, sizeof row));
}

// The connection that opened since the last look: a header, then its row.
static void beginBlock()
{
    bool torn = false;
    if (arcLog.file == INVALID_HANDLE_VALUE && !openFile(&torn))
        return;
    arcLog.loggedConnection = arcLog.link.connectionCount;
    arcLog.loggedOpenedAt = arcLog.link.openedAt;
    if (torn)
        add("\n", 1); // the block starts on a line of its own
    add(arcLogHeader, static_cast<int>(strlen(arcLogHeader)));
    addEvent(arcEventConnect, arcLog.link.comPort);
    // Each block tells its own warnings, so that it reads on its own.
    for (bool &out : arcLog.outNoted)
        out = false;
}

static void endBlock(const char *event)
{
    addEvent(event, "");
    arcLog.loggedConnection = 0;
}

static bool active() { return arcLog.path[0] && !arcLog.stopped; }

void arcLogValuesReset(const ValueResets &resets)
{
    LockHold hold(lockNote);
    resetNote = resets;
}

void arcLogBeforeUpdate(const LinkFacts &link)
{
    arcLog.link = link;
    // Taken whether or not there is a log, so that none is written late.
    ValueResets resets;
    {
        LockHold hold(lockNote);
        resets = resetNote;
        resetNote = ValueResets();
    }
    if (!active())
        return;
    arcLog.updateTime[0] = '\0';
    // Closed or replaced from the window since the last Update.
    if (arcLog.loggedConnection &&
        (!link.connected || arcLog.loggedConnection != link.connectionCount))
        endBlock(arcEventDisconnect);
    if (link.connected && !arcLog.loggedConnection)
        beginBlock();
    if (!arcLog.loggedConnection)
        return;
    for (int i = 0; i < resets.count; ++i) {
        char what[statusTextSize];
        formatReset(resets.items[i], what, sizeof what);
        addEvent(arcEventReset, what);
    }
}

void arcLogReading(double volts)
{
    if (!active() || !arcLog.loggedConnection)
        return;
    stampOnce();
    if (!arcLog.updateSent[0])
        formatArcSent(arcLog.sent, arcLog.updateSent, sizeof arcLog.updateSent);
    char row[arcRowSize];
    add(row, formatArcReading(msSinceOpen(), arcLog.updateTime, volts, arcLog.updateSent, row,
                              sizeof row));
}

void arcLogFrameSent(const Settings &sent, const RangeCheck &check)
{
    if (!active() || !arcLog.loggedConnection)
        return;
    arcLog.sent = sent;
    for (int i = 0; i < valueRangeCount; ++i) {
        const ValueRange &range = valueRanges[i];
        double v = check.value[i];
        bool out = check.out[i];
        double was = arcLog.noted[i];
        bool same = was == v || (std::isnan(was) && std::isnan(v));
        if (out && (!arcLog.outNoted[i] || !same)) {
            char what[statusTextSize];
            formatOutOfRange(range, sent, what, sizeof what);
            addEvent(arcEventWarning, what);
            arcLog.noted[i] = v;
        }
        arcLog.outNoted[i] = out;
    }
}

// Writes all of `data` to the open file, or stops the log. A write that took
// only part leaves no code of its own, so it stops the log as a write fault,
// not with whatever an earlier call left behind. The rows of a failed write
// are not kept: some of them may be in the file already.
static bool writeAll(const char *data, DWORD size)
{
    DWORD written = 0;
    if (!WriteFile(arcLog.file, data, size, &written, nullptr)) {
        stopLog(GetLastError());
        return false;
    }
    if (written != size) {
        stopLog(ERROR_WRITE_FAULT);
        return false;
    }
    arcLog.fileBytes += written;
    return true;
}

// Whether another program has `path` open, a viewer or a spreadsheet: then
// opening it shared with no one meets a sharing violation, whatever that
// program lets others do.
static bool openElsewhere(const char *path)
{
    HANDLE h =
        CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(h);
    return false;
}

enum RenameOutcome { renameDone, renameHeld, renameFailed };

// The full file becomes "<file>.1", replacing the older one. While another
// program holds either file Windows refuses: a sharing violation for the
// file itself, access denied for the one it would replace; that waits for a
// later write. The same refusals while neither is held (no right to replace
// the older file) are a failure, with its code in *code.
static RenameOutcome renameFull(DWORD *code)
{
    char old[arcLogPathSize + 2];
    snprintf(old, sizeof old, "%s.1", arcLog.path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (MoveFileExA(arcLog.path, old, MOVEFILE_REPLACE_EXISTING))
            return renameDone;
        *code = GetLastError();
        if (*code != ERROR_SHARING_VIOLATION && *code != ERROR_ACCESS_DENIED)
            return renameFailed;
        if (openElsewhere(arcLog.path) || openElsewhere(old))
            return renameHeld;
        // Neither is held now: the reader may have let go just then.
    }
    return renameFailed;
}

// A full file becomes "<file>.1" (one old file kept) and a new one starts,
// with the header again so that it reads on its own. While a reader holds
// the file or the older one, the rows go on into the full file and the
// rename is tried again at the next write.
static bool rotateIfFull()
{
    if (arcLog.fileBytes == 0 || arcLog.fileBytes + arcLog.used <= arcLog.maxBytes)
        return true;
    closeFile();
    DWORD code = 0;
    RenameOutcome outcome = renameFull(&code);
    if (outcome == renameHeld)
        return openFile();
    if (outcome == renameFailed) {
        stopLog(code);
        return false;
    }
    if (!openFile())
        return false;
    // Rows that begin a block bring their own header; the line end that
    // would part it from a torn row has nothing to part in a new file.
    size_t headerLen = strlen(arcLogHeader);
    size_t lineEnd = arcLog.used > 0 && arcLog.pending[0] == '\n' ? 1 : 0;
    if (arcLog.used >= lineEnd + headerLen &&
        memcmp(arcLog.pending + lineEnd, arcLogHeader, headerLen) == 0) {
        memmove(arcLog.pending, arcLog.pending + lineEnd, arcLog.used - lineEnd);
        arcLog.used -= lineEnd;
        return true;
    }
    return writeAll(arcLogHeader, static_cast<DWORD>(headerLen));
}

static void writePending()
{
    if (arcLog.used == 0 || arcLog.file == INVALID_HANDLE_VALUE || !rotateIfFull())
        return;
    // No flush: the system writes the file's cache out in its own time, and
    // Update never waits for the disk.
    if (writeAll(arcLog.pending, static_cast<DWORD>(arcLog.used)))
        arcLog.used = 0;
}

void arcLogAfterUpdate(const LinkFacts &link)
{
    arcLog.link = link;
    if (!active())
        return;
    if (arcLog.loggedConnection && !link.connected)
        endBlock(arcEventHangup); // only a failure closes the link inside Update
    // Rows go out in batches: at most once a second, or sooner when many
    // wait, and at once when a connection's block ends.
    DWORD now = GetTickCount();
    if (arcLog.used >= arcLogWriteBytes || now - arcLog.lastWrite >= arcLogWriteMs ||
        !arcLog.loggedConnection) {
        writePending();
        arcLog.lastWrite = now;
    }
}

// The open block ended, the gathered rows written and the file closed.
static void endLog()
{
    if (arcLog.loggedConnection) {
        stampUpdate();
        endBlock(arcEventDisconnect);
    }
    if (active())
        writePending();
    closeFile();
    arcLog.used = 0;
}

// The log's file, named by the settings (may be ""): starts, moves or ends the log.
static void configureArcLog(const char *name)
{
    char path[arcLogPathSize] = "";
    if (name[0]) {
        char host[arcLogPathSize] = "";
        DWORD n = GetModuleFileNameA(nullptr, host, sizeof host);
        if (n == 0 || n >= sizeof host)
            host[0] = '\0';
        if (char *slash = strrchr(host, '\\'))
            *slash = '\0';
        // A name that leads past the system's path limit from the host's
        // folder would be cut to another file's: no log, and the operator
        // is told.
        if (!resolveArcLogPath(host, name, path, sizeof path))
            noteSettingProblem(arcLogKey, name);
    }
    if (strcmp(path, arcLog.path) == 0 && !arcLog.stopped)
        return;
    endLog();
    snprintf(arcLog.path, sizeof arcLog.path, "%s", path);
    arcLog.stopped = 0;
    // A smaller size for tests of the renaming.
    char limit[envNumberSize] = "";
    DWORD n = GetEnvironmentVariableA("THC_ARCLOG_MAX_BYTES", limit, sizeof limit);
    unsigned long max = n > 0 && n < sizeof limit ? strtoul(limit, nullptr, 10) : 0;
    arcLog.maxBytes = max > 0 ? max : arcLogMaxBytes;
}

void loadArcLogSetting(const LinkFacts &link)
{
    arcLog.link = link;
    // Not a setting of the device: read with the others, never written back.
    configureArcLog(currentSettings().arcLog.text);
}

void closeArcLog(const LinkFacts &link)
{
    arcLog.link = link;
    endLog();
}

unsigned long takeArcLogProblem()
{
    return static_cast<unsigned long>(InterlockedExchange(&arcLog.problem, 0));
}
