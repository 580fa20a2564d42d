#include "cutlog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "arc_log_format.h" // the plug-in's event names

namespace thcplot {

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads exactly n digits at *p.
bool digits(const char **p, int n, int *out)
{
    int v = 0;
    for (int i = 0; i < n; i++, (*p)++) {
        if (**p < '0' || **p > '9')
            return false;
        v = v * 10 + (**p - '0');
    }
    *out = v;
    return true;
}

bool expect(const char **p, char c)
{
    if (**p != c)
        return false;
    (*p)++;
    return true;
}

// A decimal number with a full stop; "nan", "inf" and values beyond a
// double are read as NaN (valid, but no value).
bool readNumber(const std::string &s, double *out)
{
    if (s.empty() || s.size() > 64)
        return false;
    const char *t = s.c_str();
    if (*t == '+' || *t == '-')
        t++;
    if ((t[0] | 0x20) == 'n' || (t[0] | 0x20) == 'i') {
        // The spellings C's printf gives; read by hand, since not every C
        // library's strtod takes them.
        static const char *const words[] = {"nan", "inf", "infinity"};
        for (const char *w : words) {
            size_t n = strlen(w);
            size_t i = 0;
            while (i < n && t[i] && (t[i] | 0x20) == w[i])
                i++;
            if (i == n && (t[n] == 0 || (n == 3 && t[n] == '(' && s.back() == ')'))) {
                *out = noValue;
                return true;
            }
        }
        return false;
    }
    for (const char *c = t; *c; c++)
        if (!strchr("0123456789.eE+-", *c))
            return false; // no white space, no hexadecimal, no commas
    char *end = nullptr;
    errno = 0;
    double v = strtod(s.c_str(), &end);
    if (end == s.c_str() || *end)
        return false;
    *out = (errno == ERANGE && std::fabs(v) > 1.0) || !std::isfinite(v) ? noValue : v;
    return true;
}

struct Columns {
    int ms = -1, time = -1, volts = -1, setpoint = -1, phase = -1, cut = -1;
    size_t count = 0;
};

bool isHeader(const std::vector<std::string> &f) { return !f.empty() && f[0] == "ms"; }

bool isEvent(const std::vector<std::string> &f)
{
    return f.size() >= 3 && !f[2].empty() && f[2][0] == '#';
}

std::string readHeader(const std::vector<std::string> &f, Columns *c)
{
    Columns n;
    n.count = f.size();
    struct {
        const char *name;
        int *index;
    } known[] = {{"ms", &n.ms},       {"time", &n.time},
                 {"volts", &n.volts}, {"setpoint", &n.setpoint},
                 {"phase", &n.phase}, {"cut", &n.cut}};
    for (size_t i = 0; i < f.size(); i++)
        for (auto &k : known)
            if (f[i] == k.name && *k.index < 0)
                *k.index = static_cast<int>(i);
    if (n.ms != 0 || n.time != 1 || n.volts < 0)
        return "a header row must start ms,time and have a volts column";
    *c = n;
    return "";
}

// Rows that cannot be read are named one by one up to this many a file;
// the rest are counted in one note.
constexpr size_t namedBadRows = 20;
// A change this large between the clock and the ms of the rows is a clock
// that was set; the tick count behind ms and the clock drift apart far slower.
constexpr double clockJumpMs = 1000;

// The state of one file being read.
struct Reader {
    std::string name;
    size_t line = 0;
    Columns cols;
    bool haveHeader = false;
    CutLog *log;
    size_t nonNumbers = 0, firstNonNumber = 0;
    std::string firstNonNumberText;
    size_t readRows = 0, badRows = 0;
    std::string firstBadRow;
    // Where the rows are placed: from the connect row (or the block's first
    // row) on, by their ms, so a clock set inside a connection moves nothing.
    bool anchored = false;
    double anchorMs = 0, anchorWall = 0;
    double lastMs = 0, lastOffset = 0; // the last row's ms, and its clock minus its place
    double lastAt = noValue;
    bool backwardsNoted = false;
};

std::string where(const Reader &r) { return r.name + ":" + std::to_string(r.line) + ": "; }

// A span of time as people say it: "2.5 s", "3 min 20 s", "1 h 0 min".
std::string spanText(double ms)
{
    char buf[64];
    double s = std::fabs(ms) / 1000;
    if (s < 60)
        snprintf(buf, sizeof buf, "%.1f s", s);
    else if (s < 3600)
        snprintf(buf, sizeof buf, "%d min %d s", static_cast<int>(s / 60),
                 static_cast<int>(s) % 60);
    else
        snprintf(buf, sizeof buf, "%.0f h %d min", std::floor(s / 3600),
                 static_cast<int>(std::fmod(s, 3600) / 60));
    return buf;
}

// A row's two times as written; its place on the axis comes from placeRow.
struct RowTime {
    double ms = 0, wall = 0, at = 0;
};

std::string readTime(const std::string &ms, const std::string &iso, RowTime *t)
{
    if (!readNumber(ms, &t->ms) || !(t->ms >= 0))
        return "ms \"" + ms + "\" is not a number of milliseconds";
    if (!wallClockMs(iso, &t->wall))
        return "time \"" + iso + "\" is not like 2026-12-17T11:42:03.125";
    return "";
}

// Places a row that was read whole. A connection's rows go by their ms from
// its connect row (thcsim's from the first row after the header): the
// clock set back or ahead in between, by the hour for summer time or by the
// operator, neither squashes the picture nor draws it backwards; it is
// noted where it happens.
void placeRow(Reader *r, bool connect, RowTime *t)
{
    bool msBack = r->anchored && !connect && t->ms < r->lastMs;
    if (msBack)
        r->log->notes.push_back(where(*r) + "ms goes back here, from " +
                                std::to_string(static_cast<long long>(r->lastMs)) + " to " +
                                std::to_string(static_cast<long long>(t->ms)) +
                                "; placed by its time from here on");
    if (!r->anchored || connect || msBack) {
        r->anchored = true;
        r->anchorMs = t->ms;
        r->anchorWall = t->wall;
        r->lastOffset = 0;
    }
    t->at = r->anchorWall + (t->ms - r->anchorMs);
    double offset = t->wall - t->at;
    if (std::fabs(offset - r->lastOffset) > clockJumpMs)
        r->log->notes.push_back(
            where(*r) + "the clock jumps " + (offset < r->lastOffset ? "back " : "ahead ") +
            spanText(offset - r->lastOffset) + " here: the row says " + wallClockText(t->wall) +
            ", its ms give " + wallClockText(t->at) + "; placed by its ms");
    r->lastOffset = offset;
    r->lastMs = t->ms;
    if (r->lastAt - t->at > clockJumpMs && !r->backwardsNoted) {
        r->log->notes.push_back(where(*r) + "the clock goes back here");
        r->backwardsNoted = true;
    }
    r->lastAt = t->at;
}

// A value of a column, or NaN for an empty field.
std::string readValue(const std::vector<std::string> &f, int col, const char *what, double *v)
{
    *v = noValue;
    if (col < 0 || f[col].empty())
        return "";
    if (!readNumber(f[col], v))
        return std::string(what) + " \"" + f[col] + "\" is not a number";
    return "";
}

void countNonNumber(Reader *r, const std::vector<std::string> &f, int col, double v)
{
    if (col >= 0 && !f[col].empty() && std::isnan(v) && r->nonNumbers++ == 0) {
        r->firstNonNumber = r->line;
        r->firstNonNumberText = f[col];
    }
}

void addPhase(CutLog *log, double at, const std::string &name, long cut)
{
    if (!log->phases.empty()) {
        Phase &last = log->phases.back();
        last.to = at;
        if (last.name == name && last.cut == cut)
            return;
    }
    log->phases.push_back({at, at, name, cut});
}

std::string readData(Reader *r, const std::vector<std::string> &f)
{
    if (!r->haveHeader)
        return "a data row before any header row (a cut log starts ms,time,...)";
    if (f.size() != r->cols.count)
        return std::to_string(f.size()) + " fields where the header has " +
               std::to_string(r->cols.count);
    RowTime t;
    Sample s;
    std::string err = readTime(f[r->cols.ms], f[r->cols.time], &t);
    if (err.empty())
        err = readValue(f, r->cols.volts, "volts", &s.volts);
    if (err.empty())
        err = readValue(f, r->cols.setpoint, "setpoint", &s.setpoint);
    double cut = 0;
    if (err.empty() && r->cols.phase >= 0 && r->cols.cut >= 0 &&
        (!readNumber(f[r->cols.cut], &cut) || !(cut >= 0) || cut > 1e9))
        err = "cut \"" + f[r->cols.cut] + "\" is not a cut number";
    if (!err.empty())
        return err;
    placeRow(r, false, &t);
    s.at = t.at;
    countNonNumber(r, f, r->cols.volts, s.volts);
    countNonNumber(r, f, r->cols.setpoint, s.setpoint);
    if (r->cols.phase >= 0)
        addPhase(r->log, s.at, f[r->cols.phase], static_cast<long>(cut));
    r->log->samples.push_back(s);
    return "";
}

std::string readRow(Reader *r, const std::string &row)
{
    std::vector<std::string> f;
    if (!splitCsv(row, &f))
        return "a quote is left open";
    if (isHeader(f)) {
        Columns c;
        std::string err = readHeader(f, &c);
        if (!err.empty())
            return err;
        bool device = c.phase >= 0;
        if (r->haveHeader && device != r->log->device)
            return "a header of another kind of log";
        r->cols = c;
        r->haveHeader = true;
        r->log->device = device;
        r->anchored = false; // a new block: a new connection, or thcsim started again
        return "";
    }
    if (isEvent(f)) {
        RowTime t;
        std::string err = readTime(f[0], f[1], &t);
        if (!err.empty())
            return err;
        Mark m;
        m.text = f[2].substr(1);
        placeRow(r, m.text.compare(0, strlen(arcEventConnect), arcEventConnect) == 0, &t);
        m.at = t.at;
        r->log->marks.push_back(m);
        // Nothing is held across a connect or a hang-up; a warning on what
        // was sent is only a mark.
        if (m.text.compare(0, strlen(arcEventWarning), arcEventWarning) != 0)
            r->log->samples.push_back({m.at, noValue, noValue});
        return "";
    }
    return readData(r, f);
}

// A row that cannot be read is left out and named; the rows after it are
// read on (a torn row, say, where the PC stopped while writing).
void badRow(Reader *r, const std::string &err)
{
    if (r->badRows++ == 0)
        r->firstBadRow = where(*r) + err;
    if (r->badRows <= namedBadRows)
        r->log->notes.push_back(where(*r) + err + "; left out");
}

// NUL bytes are what a power cut leaves where the last writes were: the
// text before them is left out, a row after them (the next start) is read.
void dropNuls(Reader *r, std::string *row)
{
    size_t first = row->find('\0');
    if (first == std::string::npos)
        return;
    size_t last = row->find_last_of('\0');
    size_t nuls = 0;
    for (char c : *row)
        nuls += c == '\0';
    r->log->notes.push_back(where(*r) + std::to_string(nuls) + " NUL bytes" +
                            (first > 0 ? " after a cut-off row" : "") +
                            " (a power cut leaves them); left out");
    row->erase(0, last + 1);
}

} // namespace

bool splitCsv(const std::string &row, std::vector<std::string> *fields)
{
    fields->assign(1, std::string());
    bool quoted = false;
    for (size_t i = 0; i < row.size(); i++) {
        char c = row[i];
        if (quoted) {
            if (c != '"')
                fields->back().push_back(c);
            else if (i + 1 < row.size() && row[i + 1] == '"')
                fields->back().push_back(row[++i]);
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields->emplace_back();
        } else {
            fields->back().push_back(c);
        }
    }
    return !quoted;
}

bool wallClockMs(const std::string &iso, double *ms)
{
    const char *p = iso.c_str();
    int y, mo, d, h, mi, s, frac = 0;
    if (!digits(&p, 4, &y) || !expect(&p, '-') || !digits(&p, 2, &mo) || !expect(&p, '-') ||
        !digits(&p, 2, &d) || !expect(&p, 'T') || !digits(&p, 2, &h) || !expect(&p, ':') ||
        !digits(&p, 2, &mi) || !expect(&p, ':') || !digits(&p, 2, &s))
        return false;
    if (*p == '.') {
        p++;
        int n = 0;
        for (; *p >= '0' && *p <= '9' && n < 3; p++, n++)
            frac = frac * 10 + (*p - '0');
        if (n == 0)
            return false;
        for (; n < 3; n++)
            frac *= 10;
    }
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (*p || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || h > 23 || mi > 59 || s > 60)
        return false;
    long long days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    *ms = static_cast<double>(((days * 24 + h) * 60 + mi) * 60 + s) * 1000.0 + frac;
    return true;
}

std::string wallClockText(double ms)
{
    long long t = static_cast<long long>(std::floor(ms));
    long long days = t >= 0 ? t / 86400000 : -((-t + 86399999) / 86400000);
    long long rest = t - days * 86400000;
    // civil_from_days
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
    char buf[128];
    snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%03lld", y, m, d,
             rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
    return buf;
}

std::string parseCutLog(const std::string &name, const std::string &text, CutLog *out)
{
    *out = CutLog();
    out->name = name;
    Reader r;
    r.name = name;
    r.log = out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        bool complete = lf != std::string::npos;
        std::string row = text.substr(pos, complete ? lf - pos : std::string::npos);
        pos = complete ? lf + 1 : text.size();
        r.line++;
        dropNuls(&r, &row);
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty())
            continue;
        if (!complete) {
            // Every row ends with a line feed: this one is still being
            // written, or was cut off; its last value may be cut too.
            out->notes.push_back(where(r) + "the last row has no line end; left out");
            break;
        }
        std::string err = readRow(&r, row);
        if (err.empty())
            r.readRows++;
        else
            badRow(&r, err);
    }
    if (r.readRows == 0 && r.badRows == 0)
        return name + ": empty, not a cut log";
    if (r.readRows == 0)
        return r.firstBadRow + (r.badRows > 1 ? "; not one of its " + std::to_string(r.badRows) +
                                                    " rows can be read"
                                              : "");
    if (r.badRows > namedBadRows)
        out->notes.push_back(name + ": " + std::to_string(r.badRows) +
                             " rows that cannot be read left out in all, the first " +
                             std::to_string(namedBadRows) + " named above");
    if (r.nonNumbers > 0)
        out->notes.push_back(name + ":" + std::to_string(r.firstNonNumber) + ": " +
                             std::to_string(r.nonNumbers) + " value(s) that are no number, " +
                             "the first \"" + r.firstNonNumberText + "\"; drawn as gaps");
    return "";
}

void shiftLog(CutLog *log, double ms)
{
    for (Sample &s : log->samples)
        s.at += ms;
    for (Mark &m : log->marks)
        m.at += ms;
    for (Phase &p : log->phases) {
        p.from += ms;
        p.to += ms;
    }
}

} // namespace thcplot
