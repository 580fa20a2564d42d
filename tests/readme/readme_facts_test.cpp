// README.md states facts whose source is a table of the code: the settings
// list, the value ranges, the interface map's numbers, the serial line and
// what goes over it, the installer's search order and the order of the
// status line's parts. Each is read here through the compiled tables and held
// against the README's words, so a table that changes fails this test, naming
// the README's line, until the README follows. Only the README is read as
// text; the tables never are.
#include "frame_format.h"
#include "interface_map.h"
#include "line_settings.h"
#include "search_order.h"
#include "setting_table.h"
#include "status_text.h"
#include "value_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef THC_README_PATH
#error THC_README_PATH must name README.md
#endif

namespace {

struct Readme {
    std::vector<std::string> lines; // lines[0] is line 1
    std::string flat;               // the whole text, each run of white space one space
    std::vector<int> lineOf;        // the line each character of flat lies on
    std::string error;              // empty when read
};

const Readme &readme()
{
    static const Readme loaded = [] {
        Readme r;
        std::ifstream in(THC_README_PATH, std::ios::binary);
        if (!in) {
            r.error = std::string("cannot open ") + THC_README_PATH;
            return r;
        }
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            r.lines.push_back(line);
        }
        // Sentences wrap across lines; phrases are looked for in one string.
        for (size_t i = 0; i < r.lines.size(); ++i) {
            for (char c : r.lines[i] + "\n") {
                bool space = c == ' ' || c == '\t' || c == '\n';
                if (space && (r.flat.empty() || r.flat.back() == ' '))
                    continue;
                r.flat += space ? ' ' : c;
                r.lineOf.push_back(static_cast<int>(i) + 1);
            }
        }
        return r;
    }();
    return loaded;
}

std::string at(int line) { return "README.md:" + std::to_string(line) + ": "; }
std::string atFlat(size_t offset) { return at(readme().lineOf[offset]); }

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<std::string> backticked(const std::string &text)
{
    std::vector<std::string> out;
    static const std::regex quoted("`([^`]*)`");
    for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m)
        out.push_back((*m)[1]);
    return out;
}

// A number that fills `text`, or with `rest`, one followed by a space and
// whatever `rest` takes (a unit).
bool readNumber(const std::string &text, double &value, std::string *rest = nullptr)
{
    std::string t = trim(text);
    if (t.empty())
        return false;
    char *end = nullptr;
    value = std::strtod(t.c_str(), &end);
    std::string after = end;
    if (end == t.c_str())
        return false;
    if (rest) {
        *rest = trim(after);
        return after.empty() || after[0] == ' ';
    }
    return after.empty();
}

std::string numberText(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// The lines of the section under the heading `title`, up to the next heading
// of any level: [first, end) as indexes into the lines.
struct Span {
    size_t first = 0, end = 0;
};
Span section(const std::string &title)
{
    const std::vector<std::string> &lines = readme().lines;
    Span span;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t text = lines[i].find_first_not_of('#');
        if (text == 0 || text == std::string::npos || trim(lines[i].substr(text)) != title)
            continue;
        span.first = span.end = i + 1;
        while (span.end < lines.size() && lines[span.end].compare(0, 1, "#") != 0)
            ++span.end;
        break;
    }
    return span;
}

std::string sectionText(const std::string &title)
{
    Span span = section(title);
    std::string text;
    for (size_t i = span.first; i < span.end; ++i)
        text += readme().lines[i] + "\n";
    return text;
}

// The first markdown table of a section: its header row first, the row of
// dashes under it left out.
struct TableRow {
    int line;
    std::vector<std::string> cells;
};
std::vector<TableRow> tableIn(const std::string &title)
{
    Span span = section(title);
    const std::vector<std::string> &lines = readme().lines;
    std::vector<TableRow> rows;
    for (size_t i = span.first; i < span.end; ++i) {
        const std::string &line = lines[i];
        if (line.compare(0, 1, "|") != 0) {
            if (!rows.empty())
                break;
            continue;
        }
        if (line.find_first_not_of("|-: ") == std::string::npos)
            continue;
        TableRow row{static_cast<int>(i) + 1, {}};
        std::stringstream cells(line.substr(1));
        std::string cell;
        while (std::getline(cells, cell, '|'))
            row.cells.push_back(trim(cell));
        rows.push_back(row);
    }
    return rows;
}

int column(const TableRow &header, const std::string &name)
{
    for (size_t i = 0; i < header.cells.size(); ++i)
        if (header.cells[i] == name)
            return static_cast<int>(i);
    return -1;
}

const Setting *settingByKey(const std::string &key)
{
    for (size_t i = 0; i < settingCount; ++i)
        if (key == settingRows[i].key)
            return &settingRows[i];
    return nullptr;
}

const Setting *settingByVar(const std::string &var)
{
    for (size_t i = 0; i < settingCount; ++i)
        if (var == settingRows[i].var)
            return &settingRows[i];
    return nullptr;
}

const UserIoRow *mapRow(const std::string &name)
{
    for (const UserIoRow &row : userIoRows)
        if (name == row.name)
            return &row;
    return nullptr;
}

const char *kindWord(UserIoKind kind) { return kind == userDro ? "DRO" : "LED"; }

bool inMap(UserIoKind kind, int number)
{
    for (const UserIoRow &row : userIoRows)
        if (row.kind == kind && row.number == number)
            return true;
    return false;
}

std::string mapNumbers(UserIoKind kind)
{
    std::string list;
    for (const UserIoRow &row : userIoRows)
        if (row.kind == kind)
            list += (list.empty() ? "" : ", ") + std::to_string(row.number);
    return list;
}

// The numbers of a list such as "1006, 1001 and 1002", each with its offset
// in the flat text, the list starting at `offset`.
std::vector<std::pair<int, size_t>> numbersIn(const std::string &list, size_t offset)
{
    std::vector<std::pair<int, size_t>> out;
    static const std::regex number("\\d+");
    for (std::sregex_iterator m(list.begin(), list.end(), number), end; m != end; ++m)
        out.push_back({std::atoi(m->str().c_str()), offset + static_cast<size_t>(m->position())});
    return out;
}

// The table holds the keys with a number for a default (numbers and flags);
// the other kinds (a switch, a port, seconds, a path: off or none unless
// given) are named in the section's text and told of in their own sections.
bool keyInSettingsTable(SettingKind kind) { return kind == settingNumber || kind == settingFlag; }

TEST(ReadmeFacts, SettingsTableGivesEveryKeyWithItsDefault)
{
    ASSERT_EQ(readme().error, "");
    const std::string title = "Plug-in settings";
    std::vector<TableRow> table = tableIn(title);
    ASSERT_GE(table.size(), 2u) << "README.md has no table under \"" << title << "\"";
    const TableRow &header = table[0];
    std::map<std::string, int> seen; // key -> its line
    for (size_t r = 1; r < table.size(); ++r) {
        const TableRow &row = table[r];
        for (size_t c = 0; c + 1 < header.cells.size() && c + 1 < row.cells.size(); ++c) {
            if (header.cells[c] != "key" || header.cells[c + 1] != "default")
                continue;
            const std::string &given = row.cells[c + 1];
            for (const std::string &key : backticked(row.cells[c])) {
                if (seen.count(key))
                    ADD_FAILURE() << at(row.line) << "`" << key << "` again (first on line "
                                  << seen[key] << ")";
                seen[key] = row.line;
                const Setting *setting = settingByKey(key);
                if (!setting) {
                    ADD_FAILURE() << at(row.line) << "the settings table names `" << key
                                  << "`, which the settings list lacks";
                    continue;
                }
                double value = 0;
                if (!readNumber(given, value))
                    ADD_FAILURE() << at(row.line) << "`" << key << "` has the default \"" << given
                                  << "\", no number; the settings list has " << setting->def;
                else if (value != setting->def)
                    ADD_FAILURE() << at(row.line) << "`" << key << "` defaults to " << given
                                  << " here; the settings list has " << setting->def;
            }
        }
    }
    const std::string text = sectionText(title);
    for (size_t i = 0; i < settingCount; ++i) {
        const Setting &setting = settingRows[i];
        if (seen.count(setting.key))
            continue;
        if (keyInSettingsTable(setting.kind))
            ADD_FAILURE() << at(table[0].line) << "the settings table lacks `" << setting.key
                          << "` (default " << setting.def << "), which the settings list has";
        else if (text.find(std::string("`") + setting.key + "`") == std::string::npos)
            ADD_FAILURE() << at(static_cast<int>(section(title).first)) << "\"" << title
                          << "\" names no `" << setting.key << "`, which the settings list has";
    }
}

// One row of the README's ranges table: "`IHS` (DRO 1002) | 0 mm | 50 mm",
// "`Vel THC`, `Vel probe` (DROs 1003, 1004)", "`IHS` in `pasos` (...)",
// "`Pasos/mm` (`StepsPerMM`, from the file only)".
struct ReadmeRange {
    std::vector<std::string> names;
    std::string unit;
    double low = 0, high = 0;
    std::vector<int> dros;         // the DROs in brackets, one per name
    std::vector<std::string> keys; // the settings keys in brackets
};

bool readRangeRow(const TableRow &row, int valueCol, int lowCol, int highCol, ReadmeRange &out)
{
    const std::string &cell = row.cells[valueCol];
    size_t bracket = cell.find(" (");
    std::string head = cell.substr(0, bracket);
    std::string inBrackets = bracket == std::string::npos ? "" : cell.substr(bracket);
    bool unitNamed = false;
    size_t in = head.find(" in `");
    if (in != std::string::npos) {
        out.unit = backticked(head.substr(in))[0];
        head = head.substr(0, in);
        unitNamed = true;
    }
    out.names = backticked(head);
    out.keys = backticked(inBrackets);
    static const std::regex dros("DROs? ([0-9, and]+)");
    std::smatch m;
    if (std::regex_search(inBrackets, m, dros))
        for (const auto &n : numbersIn(m[1], 0))
            out.dros.push_back(n.first);
    std::string lowUnit, highUnit;
    if (!readNumber(row.cells[lowCol], out.low, &lowUnit) ||
        !readNumber(row.cells[highCol], out.high, &highUnit)) {
        ADD_FAILURE() << at(row.line) << "bounds that are no numbers: \"" << row.cells[lowCol]
                      << "\", \"" << row.cells[highCol] << "\"";
        return false;
    }
    if (!unitNamed)
        out.unit = lowUnit;
    if (lowUnit != highUnit || (unitNamed && !lowUnit.empty() && lowUnit != out.unit)) {
        ADD_FAILURE() << at(row.line) << "the bounds' units differ: \"" << row.cells[lowCol]
                      << "\", \"" << row.cells[highCol] << "\" (unit `" << out.unit << "`)";
        return false;
    }
    if (out.names.empty()) {
        ADD_FAILURE() << at(row.line) << "no `name` of a value in \"" << cell << "\"";
        return false;
    }
    if (!out.dros.empty() && out.dros.size() != out.names.size()) {
        ADD_FAILURE() << at(row.line) << out.names.size() << " values but " << out.dros.size()
                      << " DROs in \"" << cell << "\"";
        return false;
    }
    return true;
}

// The user DRO the interface map carries a setting on, or -1.
int droOf(const std::string &var)
{
    for (const UserIoRow &row : userIoRows)
        if (row.kind == userDro && var == row.setting)
            return row.number;
    return -1;
}

std::string rangeText(const ValueRange &range)
{
    std::string unit = range.unit[0] ? std::string(" ") + range.unit : "";
    return std::string("`") + range.name + "` (" + range.unit + ") from " + numberText(range.low) +
           unit + " to " + numberText(range.high) + unit;
}

TEST(ReadmeFacts, RangesTableGivesEveryRangeWithItsBoundsAndDro)
{
    ASSERT_EQ(readme().error, "");
    const std::string title = "Values the THC can mean";
    std::vector<TableRow> table = tableIn(title);
    ASSERT_GE(table.size(), 2u) << "README.md has no table under \"" << title << "\"";
    int valueCol = column(table[0], "value"), lowCol = column(table[0], "sane from"),
        highCol = column(table[0], "to");
    ASSERT_TRUE(valueCol >= 0 && lowCol >= 0 && highCol >= 0)
        << at(table[0].line) << "the columns \"value\", \"sane from\" and \"to\" are gone";
    std::vector<bool> found(valueRangeCount, false);
    for (size_t r = 1; r < table.size(); ++r) {
        const TableRow &row = table[r];
        ReadmeRange given;
        if (!readRangeRow(row, valueCol, lowCol, highCol, given))
            continue;
        for (size_t i = 0; i < given.names.size(); ++i) {
            const std::string &name = given.names[i];
            int index = -1;
            for (int k = 0; k < valueRangeCount; ++k)
                if (name == valueRanges[k].name && given.unit == valueRanges[k].unit)
                    index = k;
            if (index < 0) {
                std::string all;
                for (int k = 0; k < valueRangeCount; ++k)
                    all += "\n  " + rangeText(valueRanges[k]);
                ADD_FAILURE() << at(row.line) << "`" << name << "` in `" << given.unit
                              << "`: no range of that name and unit; the ranges are:" << all;
                continue;
            }
            const ValueRange &range = valueRanges[index];
            found[index] = true;
            if (given.low != range.low || given.high != range.high)
                ADD_FAILURE() << at(row.line) << "`" << name << "` is sane from "
                              << row.cells[lowCol] << " to " << row.cells[highCol]
                              << " here; the range is " << rangeText(range);
            int dro = droOf(range.var);
            if (!given.dros.empty() && given.dros[i] != dro)
                ADD_FAILURE() << at(row.line) << "`" << name << "` is DRO " << given.dros[i]
                              << " here; the interface map carries " << range.var << " on "
                              << (dro < 0 ? "no DRO" : "DRO " + std::to_string(dro));
            if (given.dros.empty() && dro >= 0)
                ADD_FAILURE() << at(row.line) << "`" << name << "` names no DRO; the interface map"
                              << " carries " << range.var << " on DRO " << dro;
            const Setting *setting = settingByVar(range.var);
            for (const std::string &key : given.keys)
                if (!setting || key != setting->key)
                    ADD_FAILURE() << at(row.line) << "`" << name << "` is read from `" << key
                                  << "` here; the settings list has "
                                  << (setting ? std::string("`") + setting->key + "`" : "no key")
                                  << " for " << range.var;
        }
    }
    for (int k = 0; k < valueRangeCount; ++k)
        if (!found[k])
            ADD_FAILURE() << at(table[0].line) << "the ranges table lacks "
                          << rangeText(valueRanges[k]);
}

// A user DRO or LED the README names by number: "DRO 1000", each number of
// "DROs 1003, 1004 and 1007", "`GetUserLED(1005)`".
struct Mention {
    UserIoKind kind;
    int number;
    size_t offset; // of the number in the flat text
    bool inList;   // one of "DROs ..." / "LEDs ..."
};

std::vector<Mention> mentions()
{
    const std::string &flat = readme().flat;
    std::vector<Mention> out;
    static const std::regex named("\\b(DRO|LED)(s?) (\\d+(?:(?:, | and |, and )\\d+)*)");
    static const std::regex called("GetUser(DRO|LED)\\((\\d+)\\)");
    for (std::sregex_iterator m(flat.begin(), flat.end(), named), end; m != end; ++m) {
        UserIoKind kind = (*m)[1] == "DRO" ? userDro : userLed;
        for (const auto &n : numbersIn((*m)[3], static_cast<size_t>(m->position(3))))
            out.push_back({kind, n.first, n.second, (*m)[2] == "s"});
    }
    for (std::sregex_iterator m(flat.begin(), flat.end(), called), end; m != end; ++m)
        out.push_back({(*m)[1] == "DRO" ? userDro : userLed, std::atoi((*m)[2].str().c_str()),
                       static_cast<size_t>(m->position(2)), false});
    return out;
}

// The rows the plug-in reads from the host while connected, of one kind, in
// the order it reads them (the settings list's).
std::vector<std::string> hostRead(UserIoKind kind)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < settingCount; ++i)
        for (const UserIoRow &row : userIoRows)
            if (row.kind == kind && row.direction == hostToThc &&
                row.setting == std::string(settingRows[i].var))
                names.push_back(row.name);
    return names;
}

// README phrases that pair user DROs or LEDs with their roles. A regex over
// the README's text (white space as single spaces): each '#' stands for one
// number, each "##" for a list ("1003, 1004 and 1007"); the numbers found
// must be those of the interface map's rows, in order. Every phrase must be
// found: when the README's words change, so must the phrase here.
struct RolePhrase {
    std::string pattern;
    std::vector<std::string> rows;
};

std::vector<RolePhrase> rolePhrases()
{
    std::vector<std::string> sources = hostRead(userDro), leds = hostRead(userLed);
    sources.insert(sources.end(), leds.begin(), leds.end());
    return {
        // The frame's sources, all of them.
        {"Values come from user DROs ## and user LEDs ##", sources},
        // The ranges table (its own test checks its DROs against the ranges).
        {"\\(setpoint, DRO #\\)", {"droVSetpoint"}},
        {"`Start delay` \\(DRO #\\)", {"droStartDelay"}},
        {"`IHS` \\(DRO #\\)", {"droIhs"}},
        {"`Vel THC`, `Vel probe`, `Vel min THC` \\(DROs ##\\)",
         {"droVelThc", "droVelProbe", "droVelMinThc"}},
        // The screens and the profile.
        {"show the start delay \\(DRO #\\)", {"droStartDelay"}},
        {"X, Y and Z in user DROs ##", {"droStoredX", "droStoredY", "droStoredZ"}},
        {"start delay [0-9.]+ s \\(DRO #\\), IHS [0-9.]+ mm \\(#\\), speeds [0-9.]+ %, "
         "[0-9.]+ % and [0-9.]+ % \\(##\\), and a setpoint of [0-9.]+ V \\(#\\)",
         {"droStartDelay", "droIhs", "droVelThc", "droVelProbe", "droVelMinThc", "droVSetpoint"}},
        {"the way for DRO # \\(the minimum THC speed\\)", {"droVelMinThc"}},
        // The installer's words over an older kit's profile.
        {"DRO # Start delay [0-9.]+ s:", {"droStartDelay"}},
        {"DRO # IHS [0-9.]+ mm:", {"droIhs"}},
        {"DRO # Vel THC [0-9.]+ %:", {"droVelThc"}},
        {"DRO # Vel probe [0-9.]+ %:", {"droVelProbe"}},
        {"DRO # Vel min THC [0-9.]+ %:", {"droVelMinThc"}},
        {"`GetUserLED\\(#\\)` finds the THC toggle", {"ledThc"}},
        {"search for `GetUserLED\\(#\\)` and the pointer on the THC toggle", {"ledThc"}},
    };
}

std::string regexOf(const std::string &pattern)
{
    static const std::string one = "(\\d+)", list = "(\\d+(?:(?:, | and |, and )\\d+)*)";
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "##") == 0) {
            out += list;
            ++i;
        } else if (pattern[i] == '#') {
            out += one;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Every DRO and LED number the README names is one of the interface map's,
// and each phrase that gives a number a role gives the map's number for it.
// A DRO named alone in words the phrases do not know is the arc voltage, as
// it is some twenty times ("DRO 1000 showed", "the age of DRO 1000").
TEST(ReadmeFacts, DroAndLedNumbersAreTheInterfaceMapsForTheirRoles)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    std::vector<Mention> all = mentions();
    ASSERT_FALSE(all.empty()) << "README.md names no DRO or LED by number";
    for (const Mention &m : all)
        if (!inMap(m.kind, m.number))
            ADD_FAILURE() << atFlat(m.offset) << kindWord(m.kind) << " " << m.number
                          << ": the interface map has no such user " << kindWord(m.kind) << " (its "
                          << kindWord(m.kind) << "s: " << mapNumbers(m.kind) << ")";

    std::set<size_t> paired; // offsets of the numbers a phrase gave a role
    for (const RolePhrase &phrase : rolePhrases()) {
        std::vector<int> want;
        for (const std::string &name : phrase.rows) {
            const UserIoRow *row = mapRow(name);
            ASSERT_NE(row, nullptr) << "the phrase \"" << phrase.pattern << "\" names " << name
                                    << ", which the interface map lacks";
            want.push_back(row->number);
        }
        const std::regex re(regexOf(phrase.pattern));
        int matches = 0;
        for (std::sregex_iterator m(flat.begin(), flat.end(), re), end; m != end; ++m) {
            ++matches;
            std::vector<std::pair<int, size_t>> got;
            for (size_t g = 1; g < m->size(); ++g)
                for (const auto &n : numbersIn((*m)[g], static_cast<size_t>(m->position(g))))
                    got.push_back(n);
            std::string gotText, wantText;
            for (const auto &n : got)
                gotText += (gotText.empty() ? "" : ", ") + std::to_string(n.first);
            for (size_t i = 0; i < want.size(); ++i)
                wantText += (i ? ", " : "") + phrase.rows[i] + " " + std::to_string(want[i]);
            // The line of the first number that differs.
            size_t differs = 0;
            while (differs < got.size() && differs < want.size() &&
                   got[differs].first == want[differs])
                ++differs;
            size_t offset =
                differs < got.size() ? got[differs].second : static_cast<size_t>(m->position());
            if (differs < got.size() || differs < want.size())
                ADD_FAILURE() << atFlat(offset) << "\"" << m->str() << "\" gives " << gotText
                              << "; the interface map has " << wantText;
            for (const auto &n : got)
                paired.insert(n.second);
        }
        if (matches == 0)
            ADD_FAILURE() << "README.md no longer says \"" << phrase.pattern << "\" ('#' a number),"
                          << " which named " << phrase.rows.size()
                          << " row(s) of the interface map; give the phrase here the README's"
                          << " new words";
    }

    const UserIoRow *arcVoltage = nullptr;
    for (const UserIoRow &row : userIoRows)
        if (row.kind == userDro && row.direction == thcToHost)
            arcVoltage = &row;
    ASSERT_NE(arcVoltage, nullptr) << "the interface map has no DRO the THC writes";
    for (const Mention &m : all) {
        if (m.kind != userDro || paired.count(m.offset))
            continue;
        if (m.inList)
            ADD_FAILURE() << atFlat(m.offset) << "DRO " << m.number << " in a list of DROs that"
                          << " no phrase of this test pairs with their roles; add one";
        else if (m.number != arcVoltage->number)
            ADD_FAILURE() << atFlat(m.offset) << "DRO " << m.number << ": a DRO named in words"
                          << " no phrase of this test knows is the arc voltage, which the"
                          << " interface map puts on DRO " << arcVoltage->number << " ("
                          << arcVoltage->name << "); if it is another role, add its phrase";
    }
}

// Host numbers the README names bare that are not the interface map's, and why.
const struct {
    int number;
    const char *phrase;
    const char *why;
} otherHostNumbers[] = {
    {1021, "`1021` every reset",
     "the host's own OEM code of its Reset button, which the screen set's reset buttons carry:"
     " setc view's search finds them by it"},
};

// A number written bare in backticks ("`1021`", a search for setc view) is a
// user DRO or LED of the map or another host number listed above.
TEST(ReadmeFacts, BareHostNumbersAreTheMapsOrKnown)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    for (const auto &other : otherHostNumbers)
        EXPECT_TRUE(flat.find(other.phrase) != std::string::npos)
            << "README.md no longer says \"" << other.phrase << "\" (" << other.why
            << "): drop it from otherHostNumbers";
    static const std::regex bare("`(\\d{4})`");
    for (std::sregex_iterator m(flat.begin(), flat.end(), bare), end; m != end; ++m) {
        int n = std::atoi((*m)[1].str().c_str());
        bool known = inMap(userDro, n) || inMap(userLed, n);
        for (const auto &other : otherHostNumbers)
            known = known || other.number == n;
        if (!known)
            ADD_FAILURE() << atFlat(static_cast<size_t>(m->position())) << m->str()
                          << ": no user DRO or LED of the interface map (DROs "
                          << mapNumbers(userDro) << "; LEDs " << mapNumbers(userLed)
                          << ") nor a host number this test knows";
    }
}

TEST(ReadmeFacts, LineSpeedAndFormatAreTheLineSettings)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    struct Fact {
        const char *pattern; // one number captured
        long value;
        const char *what;
    } facts[] = {
        {"(\\d+) baud", lineBaud, "lineBaud"},
        {"the line's (\\d+) bytes/s", lineBytesPerSecond, "lineBytesPerSecond"},
    };
    for (const Fact &fact : facts) {
        const std::regex re(fact.pattern);
        int found = 0;
        for (std::sregex_iterator m(flat.begin(), flat.end(), re), end; m != end; ++m, ++found)
            EXPECT_EQ(std::atol((*m)[1].str().c_str()), fact.value)
                << atFlat(static_cast<size_t>(m->position(1))) << "\"" << m->str() << "\"; "
                << fact.what << " is " << fact.value;
        EXPECT_GT(found, 0) << "README.md no longer says \"" << fact.pattern << "\"";
    }
    // Data bits, parity, stop bits: the line never has a parity bit.
    const std::string format = std::to_string(lineDataBits) + "N" + std::to_string(lineStopBits);
    static const std::regex frame("\\b[5-9][NEOMS][12]\\b");
    int found = 0;
    for (std::sregex_iterator m(flat.begin(), flat.end(), frame), end; m != end; ++m, ++found)
        EXPECT_EQ(m->str(), format) << atFlat(static_cast<size_t>(m->position())) << "\""
                                    << m->str() << "\"; the line settings make " << format;
    EXPECT_GT(found, 0) << "README.md no longer gives the character frame (" << format << ")";
}

// The protocol in brief: the configuration lines in order (a value in angle
// brackets depends on the settings; any other is the defaults'), the frame
// the defaults make, and the step periods of the slowest and fastest speeds.
TEST(ReadmeFacts, ProtocolLinesAndFrameAreWhatThePluginSends)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    const Settings defaults = defaultSettings();
    char text[frameBufSize];

    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(flat, m, std::regex("configuration lines, once: ((?:`[^`]*`(?:, )?)+)")))
        << "README.md no longer says \"configuration lines, once: `CFG:...`, ...\"";
    const int line = readme().lineOf[static_cast<size_t>(m.position(1))];
    // The lines with the defaults and with every flag turned the other way:
    // a value the README writes out never changes; one in angle brackets does.
    Settings turned = defaults;
    for (size_t i = 0; i < settingCount; ++i)
        if (settingRows[i].kind == settingFlag && settingRows[i].flag)
            turned.*settingRows[i].flag = !(turned.*settingRows[i].flag);
    std::vector<std::string> given = backticked(m[1]), sent, sentTurned;
    for (int i = 0; formatCfgLine(i, defaults, text, sizeof text) > 0; ++i) {
        sent.push_back(std::string(text, strcspn(text, "\n")));
        formatCfgLine(i, turned, text, sizeof text);
        sentTurned.push_back(std::string(text, strcspn(text, "\n")));
    }
    EXPECT_EQ(given.size(), sent.size()) << at(line) << "the configuration lines";
    for (size_t i = 0; i < given.size() && i < sent.size(); ++i) {
        const std::string &g = given[i], &d = sent[i], &t = sentTurned[i];
        std::string name = g.substr(0, g.find(','));
        bool varies = g.find(",<") != std::string::npos;
        if (name != d.substr(0, d.find(',')))
            ADD_FAILURE() << at(line) << "configuration line " << i + 1 << " is `" << g
                          << "` here; the plug-in sends `" << d << "`";
        else if (varies && d == t)
            ADD_FAILURE() << at(line) << "`" << g << "` depends on the settings here; the plug-in"
                          << " always sends `" << d << "`";
        else if (!varies && (g != d || g != t))
            ADD_FAILURE() << at(line) << "`" << g << "` here; the plug-in sends `" << d
                          << "` with the default settings and `" << t << "` with every flag turned";
    }

    ASSERT_TRUE(std::regex_search(
        flat, m, std::regex("one frame of (\\d+) integers, e\\.g\\. with the defaults `([^`]*)`")))
        << "README.md no longer says \"one frame of N integers, e.g. with the defaults `...`\"";
    int length = formatFrame(defaults, text, sizeof text);
    std::string frame(text, length > 0 ? strcspn(text, "\n") : 0);
    EXPECT_EQ(m[2].str(), frame) << atFlat(static_cast<size_t>(m.position(2)))
                                 << "the frame for the defaults";
    EXPECT_EQ(std::atoi(m[1].str().c_str()), std::count(frame.begin(), frame.end(), ',') + 1)
        << atFlat(static_cast<size_t>(m.position(1))) << "the frame's integers: " << frame;

    const struct {
        const char *pattern;
        double percent;
    } periods[] = {{"as 0 % \\(period (\\d+), the slowest\\)", 0.0},
                   {"as 100 % \\(period (\\d+)\\)", 100.0}};
    for (const auto &period : periods) {
        ASSERT_TRUE(std::regex_search(flat, m, std::regex(period.pattern)))
            << "README.md no longer says \"" << period.pattern << "\"";
        EXPECT_EQ(std::atoi(m[1].str().c_str()), stepPeriod(period.percent))
            << atFlat(static_cast<size_t>(m.position(1))) << "the step period of " << period.percent
            << " %";
    }
}

// "It looks for `Mach3.exe` in `C:\Mach3`, under the Program Files folders,
// then in `C:\Mach3` to `H:\Mach3`": the folders in order, a range of drive
// letters expanded, against the installer's search order, whose folders
// under an environment variable show as the README's words for them.
TEST(ReadmeFacts, InstallerSearchFoldersAreItsSearchOrder)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    const std::string programFiles = "under the Program Files folders";
    std::smatch sentence;
    ASSERT_TRUE(
        std::regex_search(flat, sentence, std::regex("It looks for `Mach3.exe` in ([^;]*);")))
        << "README.md no longer says \"It looks for `Mach3.exe` in ...;\"";
    const int line = readme().lineOf[static_cast<size_t>(sentence.position())];
    const std::string list = sentence[1];
    std::vector<std::string> readmeOrder;
    static const std::regex item(
        "`([A-Z]):(\\\\[^`]*)` to `([A-Z]):(\\\\[^`]*)`|`([^`]*)`|under the Program Files folders");
    for (std::sregex_iterator m(list.begin(), list.end(), item), end; m != end; ++m) {
        if ((*m)[1].matched) {
            if ((*m)[2] != (*m)[4])
                ADD_FAILURE() << at(line) << "a range of drives with two folders: " << m->str();
            for (char d = (*m)[1].str()[0]; d <= (*m)[3].str()[0]; ++d)
                readmeOrder.push_back(std::string(1, d) + ":" + (*m)[2].str());
        } else if ((*m)[5].matched) {
            readmeOrder.push_back((*m)[5]);
        } else {
            readmeOrder.push_back(programFiles);
        }
    }
    // Each variable's value marked, to tell those folders from fixed ones.
    std::vector<std::string> candidates =
        mach3Candidates([](const char *name) { return std::string("%") + name + "%"; });
    std::vector<std::string> codeOrder;
    for (const std::string &folder : candidates) {
        bool underVariable = folder.compare(0, 1, "%") == 0;
        bool programFilesFolder = folder.compare(0, 13, "%ProgramFiles") == 0;
        if (!underVariable)
            codeOrder.push_back(folder);
        else if (!programFilesFolder)
            codeOrder.push_back(folder); // a folder the README has no words for
        else if (codeOrder.empty() || codeOrder.back() != programFiles)
            codeOrder.push_back(programFiles);
    }
    auto joined = [](const std::vector<std::string> &v) {
        std::string s;
        for (const std::string &x : v)
            s += (s.empty() ? "" : " | ") + x;
        return s;
    };
    EXPECT_EQ(joined(readmeOrder), joined(codeOrder))
        << at(line) << "the folders the README lists (first) are not the installer's search order"
        << " (second)";
}

std::string formatted(const char *format, const char *port)
{
    char text[statusLineSize];
    snprintf(text, sizeof text, format, port);
    return text;
}

std::string compose(StatusMemory &memory, const StatusFacts &facts)
{
    char line[statusLineSize];
    composeStatus(memory, facts, line, sizeof line);
    return line;
}

// Each part of a status line with several things to say, as the README calls
// it, and as composeStatus writes it for the facts of one line.
struct StatusPart {
    const char *words;
    std::string text; // "" when the line has no such part
};

void expectReadmeOrder(const std::vector<std::string> &said, int line, const std::string &composed,
                       const std::vector<StatusPart> &parts)
{
    size_t lastAt = 0;
    std::string last;
    for (const std::string &words : said) {
        const StatusPart *part = nullptr;
        for (const StatusPart &p : parts)
            if (words == p.words)
                part = &p;
        if (!part) {
            ADD_FAILURE() << at(line) << "\"" << words << "\": no part of the status line this"
                          << " test knows by those words; add it";
            continue;
        }
        if (part->text.empty())
            continue;
        size_t where = composed.find(part->text);
        if (where == std::string::npos) {
            ADD_FAILURE() << at(line) << "\"" << words << "\" (" << part->text
                          << ") is missing from the status line: " << composed;
            continue;
        }
        if (!last.empty() && where < lastAt)
            ADD_FAILURE() << at(line) << "the README puts \"" << last << "\" before \"" << words
                          << "\"; composeStatus puts it after: " << composed;
        lastAt = where;
        last = words;
    }
}

TEST(ReadmeFacts, StatusLinePartsComeInTheOrderTheReadmeStates)
{
    ASSERT_EQ(readme().error, "");
    const std::string &flat = readme().flat;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        flat, m,
        std::regex("When several things have something to say \\(([^)]*)\\)[^.]*, joined by "
                   "\"([^\"]*)\", for example \"([^\"]*)\"")))
        << "README.md no longer says \"When several things have something to say (...) ..., joined"
        << " by \"...\", for example \"...\"\"";
    const int line = readme().lineOf[static_cast<size_t>(m.position(1))];
    std::vector<std::string> said;
    std::stringstream list(m[1].str());
    for (std::string words; std::getline(list, words, ',');)
        said.push_back(trim(words));
    EXPECT_EQ(m[2].str(), textStatusJoin)
        << atFlat(static_cast<size_t>(m.position(2))) << "the parts' join";

    const char *port = "COM3";
    const std::string answer = formatted(textPortMissingFormat, port);
    const std::string warning = "IHS 5500 mm";
    char logStopped[statusLineSize];
    snprintf(logStopped, sizeof logStopped, textArcLogStoppedFormat, 5ul);
    char warned[statusLineSize];
    snprintf(warned, sizeof warned, textWarningFormat, warning.c_str());
    char silent[statusLineSize], retrying[statusLineSize];
    formatSilent(port, silent, sizeof silent);
    formatReconnecting(port, dropWriteFailed, retrying, sizeof retrying);

    // Connected: an answer held, the THC silent, a warning, the log stopped.
    {
        StatusMemory memory;
        statusAnswer(memory, answer.c_str(), 1);
        StatusFacts facts;
        facts.link.connected = 1;
        snprintf(facts.link.comPort, sizeof facts.link.comPort, "%s", port);
        facts.silent = 1;
        facts.warning = warning.c_str();
        facts.arcLogStopped = 5;
        std::string composed = compose(memory, facts);
        expectReadmeOrder(said, line, composed,
                          {{"a reason", answer},
                           {"the link's care", silent},
                           {"a warning", warned},
                           {"a stopped cut log", logStopped}});
    }
    // Retrying after a failed write: an answer held, the retrying, the log
    // stopped (no warning: nothing is sent).
    StatusMemory memory;
    statusAnswer(memory, answer.c_str(), 0);
    StatusFacts facts;
    snprintf(facts.link.comPort, sizeof facts.link.comPort, "%s", port);
    facts.retrying = 1;
    facts.carePort = port;
    facts.careReason = dropWriteFailed;
    std::string composed = compose(memory, facts);
    EXPECT_EQ(m[3].str(), composed)
        << atFlat(static_cast<size_t>(m.position(3)))
        << "the README's example; the status line for \"" << answer
        << "\" held and the retrying of " << port << " after a failed write";
    facts.arcLogStopped = 5;
    composed = compose(memory, facts);
    expectReadmeOrder(said, line, composed,
                      {{"a reason", answer},
                       {"the link's care", retrying},
                       {"a warning", ""},
                       {"a stopped cut log", logStopped}});
}

} // namespace
