#include "cutlog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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

// The state of one file being read.
struct Reader {
    std::string name;
    size_t line = 0;
    Columns cols;
    bool haveHeader = false;
    CutLog *log;
    size_t nonNumbers = 0, firstNonNumber = 0;
    std::string firstNonNumberText;
    double lastAt = noValue;
    bool backwardsNoted = false;
};

std::string where(const Reader &r) { return r.name + ":" + std::to_string(r.line) + ": "; }

std::string readTime(Reader *r, const std::string &ms, const std::string &iso, double *at)
{
    double relative;
    if (!readNumber(ms, &relative) || !(relative >= 0))
        return "ms \"" + ms + "\" is not a number of milliseconds";
    if (!wallClockMs(iso, at))
        return "time \"" + iso + "\" is not like 2026-12-17T11:42:03.125";
    if (r->lastAt - *at > 1000 && !r->backwardsNoted) {
        r->log->notes.push_back(where(*r) + "the clock goes back here");
        r->backwardsNoted = true;
    }
    r->lastAt = *at;
    return "";
}

// A value of a column, or NaN for an empty field.
std::string readValue(Reader *r, const std::vector<std::string> &f, int col, const char *what,
                      double *v)
{
    *v = noValue;
    if (col < 0 || f[col].empty())
        return "";
    if (!readNumber(f[col], v))
        return std::string(what) + " \"" + f[col] + "\" is not a number";
    if (std::isnan(*v) && r->nonNumbers++ == 0) {
        r->firstNonNumber = r->line;
        r->firstNonNumberText = f[col];
    }
    return "";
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
    Sample s;
    std::string err = readTime(r, f[r->cols.ms], f[r->cols.time], &s.at);
    if (err.empty())
        err = readValue(r, f, r->cols.volts, "volts", &s.volts);
    if (err.empty())
        err = readValue(r, f, r->cols.setpoint, "setpoint", &s.setpoint);
    if (!err.empty())
        return err;
    if (r->cols.phase >= 0) {
        double cut = 0;
        if (r->cols.cut >= 0 && (!readNumber(f[r->cols.cut], &cut) || !(cut >= 0) || cut > 1e9))
            return "cut \"" + f[r->cols.cut] + "\" is not a cut number";
        addPhase(r->log, s.at, f[r->cols.phase], static_cast<long>(cut));
    }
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
        return "";
    }
    if (isEvent(f)) {
        Mark m;
        std::string err = readTime(r, f[0], f[1], &m.at);
        if (!err.empty())
            return err;
        m.text = f[2].substr(1);
        r->log->marks.push_back(m);
        // Nothing is held across a connect or a hang-up.
        r->log->samples.push_back({m.at, noValue, noValue});
        return "";
    }
    return readData(r, f);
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
    bool anyRow = false;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        bool complete = lf != std::string::npos;
        std::string row = text.substr(pos, complete ? lf - pos : std::string::npos);
        pos = complete ? lf + 1 : text.size();
        r.line++;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty())
            continue;
        anyRow = true;
        if (!complete) {
            // Every row ends with a line feed: this one is still being
            // written, or was cut off; its last value may be cut too.
            out->notes.push_back(where(r) + "the last row has no line end; left out");
            break;
        }
        std::string err = readRow(&r, row);
        if (!err.empty())
            return where(r) + err;
    }
    if (!anyRow)
        return name + ": empty, not a cut log";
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
