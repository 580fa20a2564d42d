// Reading a cut log: thcsim's --cut-log (what the device sent) or the
// plug-in's ArcLog (what it received). Both are CSV with a header row that
// names the columns; both start every row with ms and the local wall-clock
// time. Pure logic: text in, data or a message naming file and line out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace thcplot {

struct Sample {
    double at;       // ms on the wall clock (see wallClockMs)
    double volts;    // NaN: no value here (no-arc form, a value that is no number)
    double setpoint; // NaN when the log has none
};

// A row of its own: connect, hang-up, disconnect (with a port name, maybe).
struct Mark {
    double at;
    std::string text; // "connect COM7", without the '#'
};

// Rows of one phase of one cut in a row (thcsim's log only).
struct Phase {
    double from, to;
    std::string name;
    long cut;
};

struct CutLog {
    std::string name;    // the file as given
    bool device = false; // thcsim's log (it has a phase column), else the plug-in's
    std::vector<Sample> samples;
    std::vector<Mark> marks;
    std::vector<Phase> phases;
    std::vector<std::string> notes; // what was read but is worth a word, "file:line: ..."
};

// Reads the text of one log. Returns "" and fills *out, or the error when
// not one row of it can be read ("file:line: what is wrong" of the first).
// A row that cannot be read (torn, or cut by NUL bytes) is left out with a
// note and the rows after it are read; so is a last row without its line
// end: a log that is still being written, or was cut off, ends so. The rows
// of a connection are placed by their ms from its connect row, so a clock
// set within it moves nothing; a note says where.
std::string parseCutLog(const std::string &name, const std::string &text, CutLog *out);

// "2026-12-17T11:42:03.125" (fraction optional, 1 to 3 digits) as ms since
// 1970-01-01T00:00 of the same clock; false when it is not such a time.
bool wallClockMs(const std::string &iso, double *ms);
// The other way round, with milliseconds: "2026-12-17 11:42:03.125".
std::string wallClockText(double ms);

// Splits one CSV row: commas, fields in double quotes may hold commas and
// doubled quotes. False on a quote left open.
bool splitCsv(const std::string &row, std::vector<std::string> *fields);

// Moves every time of the log by ms.
void shiftLog(CutLog *log, double ms);

} // namespace thcplot
