// The SVG document: phase bands, grid and axes, setpoint and voltage traces,
// connection marks and a legend. Self-contained: no scripts, no fonts or
// files of its own, so any browser opens it.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "cut.h"           // thcsim's phase names
#include "interface_map.h" // the DRO that shows the arc voltage
#include "plot.h"

namespace thcplot {

namespace {

// gnu_printf: the C99 formats, which the Windows build has too (see
// CMakeLists.txt), and one picture, byte for byte, on both systems.
void add(std::string *out, const char *fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
// Formats into a 512-byte stack buffer first. Only when the result does not fit does it format a
// second time into a string sized from vsnprintf's count. The va_list is restarted because the
// first pass used it up. On an encoding error the count is negative, the string holds only the
// terminator, and nothing is appended.
void add(std::string *out, const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
        out->append(buf, static_cast<size_t>(n));
        return;
    }
    std::string big(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    va_start(ap, fmt);
    vsnprintf(&big[0], big.size(), fmt, ap);
    va_end(ap);
    out->append(big.c_str());
}

// Colours cycle by log index, so log 7 gets the same colour as log 1.
const char *const palette[] = {"#1864ab", "#e8590c", "#2b8a3e", "#862e9c", "#c2255c", "#5c940d"};
const char *logColour(size_t i) { return palette[i % (sizeof palette / sizeof palette[0])]; }

// Fill of each phase band, in the order of thcsim's phases; none for idle.
const char *const phaseFills[] = {"none",    "#ffc9c9", "#ffec99", "#d3f9d8",
                                  "#a5d8ff", "#e5dbff", "#dee2e6"};
// Adding a phase to thcsim's X-list without adding a fill here stops the build.
static_assert(sizeof phaseFills / sizeof phaseFills[0] == thcsim::cutPhaseCount,
              "one fill per phase of thcsim's cut script");

// The names are stringified from the same X-list as thcsim's enum, so names[i] and phaseFills[i]
// always describe the same phase.
const char *phaseFill(const std::string &name)
{
    static const char *const names[] = {
#define THCPLOT_PHASE_NAME(name, seconds, what) #name,
        THCSIM_CUT_PHASES(THCPLOT_PHASE_NAME)
#undef THCPLOT_PHASE_NAME
    };
    for (size_t i = 0; i < thcsim::cutPhaseCount; i++)
        if (name == names[i])
            return phaseFills[i];
    return "#f1f3f5"; // a phase we do not know: shown, plainly
}

// Values outside the voltage axis, in the time shown.
struct Clipped {
    // Only counts values inside the time shown. The infinite starting extremes make the first
    // counted value set both highest and lowest.
    size_t above = 0, below = 0;
    double highest = -INFINITY, lowest = INFINITY;
};

struct Pt {
    double x, y; // y NaN: the run ends at x
};

// One trace as runs of steps: each value holds until the next row; a row
// without a value (or a connect or hang-up) ends a run.
std::vector<std::vector<Pt>> stepRuns(const Axes &a, const std::vector<Sample> &samples,
                                      bool setpoint, Clipped *clip, std::string *markers)
{
    // Starts with one empty run, so runs.back() is valid from the first sample on.
    std::vector<std::vector<Pt>> runs(1);
    // Edges lie 2 px outside the plot. Points clamped onto them fail the strict inView test below,
    // so they are neither counted nor marked.
    double xMin = a.left - 2, xMax = a.left + a.plotW + 2;
    size_t markerCount = 0;
    for (const Sample &s : samples) {
        double v = setpoint ? s.setpoint : s.volts;
        // Rows beyond the time shown collapse onto its edges, where the
        // thinning below merges them.
        double x = std::min(std::max(xOf(a, s.at), xMin), xMax);
        // A missing value closes the current run with a NaN end point and opens a new run.
        // Consecutive gaps add nothing, because an empty run is not closed again. A trailing empty
        // run is skipped by pathOf.
        if (!std::isfinite(v)) {
            if (!runs.back().empty()) {
                runs.back().push_back({x, NAN});
                runs.emplace_back();
            }
            continue;
        }
        double y = yOf(a, v);
        bool inView = x > xMin && x < xMax;
        // Values beyond v0..v1 are pinned 2 px outside the plot. That stretch is hidden by the
        // clip path, and the triangle marker shows it instead.
        if (v > a.v1 || v < a.v0) {
            bool up = v > a.v1;
            y = up ? a.top - 2 : a.top + a.plotH + 2;
            if (inView && clip) {
                (up ? clip->above : clip->below)++;
                clip->highest = std::max(clip->highest, v);
                clip->lowest = std::min(clip->lowest, v);
            }
            // At most 200 markers per trace; markerCount advances only when a marker is drawn.
            if (inView && markers && markerCount++ < 200) {
                // The triangle's base lies 2 px outside the plot and its tip 7 px further out,
                // with 8 px of width. With v1 = 200 and v = 250, the base is at top−2 and the tip
                // at top−9. The title shows time from the origin, with the millisecond difference
                // divided by 1000.
                double base = up ? a.top - 2 : a.top + a.plotH + 2, tip = up ? base - 7 : base + 7;
                add(markers,
                    "<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\"><title>%g V at %.3f "
                    "s</title></polygon>\n",
                    x, tip, x - 4, base, x + 4, base, v, (s.at - a.origin) / 1000.0);
            }
        }
        runs.back().push_back({x, y});
    }
    return runs;
}

// Thins a run to at most four points a pixel column (first, lowest,
// highest, last), so a long log stays a small file with its spikes kept.
std::vector<Pt> thin(const std::vector<Pt> &run)
{
    std::vector<Pt> out;
    size_t i = 0;
    while (i < run.size()) {
        size_t j = i;
        // Groups consecutive points that share a pixel column, such as x 10.2 and 10.9. A NaN end
        // point stops the group.
        double col = std::floor(run[i].x);
        while (j < run.size() && std::floor(run[j].x) == col && !std::isnan(run[j].y))
            j++;
        // Only a NaN end point leaves j == i; it is copied as it is, so pathOf still sees where
        // the run ends.
        if (j == i) { // a run's end
            out.push_back(run[i++]);
            continue;
        }
        if (j - i <= 4) {
            out.insert(out.end(), run.begin() + i, run.begin() + j);
        } else {
            size_t lo = i, hi = i;
            for (size_t k = i; k < j; k++) {
                // A larger y means a lower voltage, so lo tracks the minimum value and hi the
                // maximum.
                lo = run[k].y > run[lo].y ? k : lo; // y grows downwards
                hi = run[k].y < run[hi].y ? k : hi;
            }
            // The indices are ascending, so equal ones are adjacent and the check below drops the
            // repeats. For ten points with the extremes at offsets 3 and 7, offsets 0, 3, 7 and 9
            // remain.
            size_t keep[] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
            for (size_t n = 0; n < 4; n++)
                if (n == 0 || keep[n] != keep[n - 1])
                    out.push_back(run[keep[n]]);
        }
        i = j;
    }
    return out;
}

std::string pathOf(const std::vector<std::vector<Pt>> &runs)
{
    std::string d;
    for (const std::vector<Pt> &raw : runs) {
        // Each run is thinned before it becomes path text.
        std::vector<Pt> run = thin(raw);
        if (run.empty() || std::isnan(run[0].y))
            continue;
        add(&d, "M%.1f %.1f", run[0].x, run[0].y);
        // A lone point gets a 1 px horizontal stroke so it stays visible.
        if (run.size() == 1)
            d += "h1";
        for (size_t i = 1; i < run.size(); i++) {
            // Draws steps: horizontal to the new x, then vertical to its value. A NaN end point
            // adds only the horizontal leg, holding the last value up to the gap. For example,
            // (10,50), (20,40), (25,NaN) gives "M10.0 50.0H20.0V40.0H25.0".
            add(&d, "H%.1f", run[i].x);
            if (!std::isnan(run[i].y))
                add(&d, "V%.1f", run[i].y);
        }
    }
    return d;
}

void drawPhases(std::string *out, const Axes &a, const std::vector<CutLog> &logs)
{
    double right = a.left + a.plotW;
    for (const CutLog &l : logs) {
        // -1 matches no cut number, so the first phase of a log is labelled with its cut.
        long lastCut = -1;
        for (const Phase &p : l.phases) {
            double x0 = std::max(xOf(a, p.from), a.left), x1 = std::min(xOf(a, p.to), right);
            // lastCut is updated before the skip. A cut's label appears only on its first phase,
            // and only if that phase is in view.
            bool newCut = p.cut != lastCut;
            lastCut = p.cut;
            if (x1 <= x0)
                continue;
            std::string name = xmlText(p.name);
            add(out,
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
                "fill-opacity=\"0.6\"><title>cut %ld: %s</title></rect>\n",
                x0, a.top, x1 - x0, a.plotH, phaseFill(p.name), p.cut, name.c_str());
            // The name is drawn only if the band fits about 6.5 px per character plus 4 px;
            // "settle" needs 43 px. Bands with the fill "none" get no name.
            if (x1 - x0 >= 6.5 * static_cast<double>(name.size()) + 4 &&
                phaseFill(p.name)[0] == '#')
                add(out,
                    "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#495057\">%s</text>\n",
                    x0 + 2, a.top + 12, name.c_str());
            if (newCut)
                add(out,
                    "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"#212529\">cut "
                    "%ld</text>\n",
                    x0 + 2, a.top + 26, p.cut);
        }
    }
}

void drawGrid(std::string *out, const Axes &a)
{
    double bottom = a.top + a.plotH, right = a.left + a.plotW;
    // Asks niceTicks for one tick per 90 px of width, with at least 2; a 900 px plot asks for 10.
    for (double t : niceTicks(a.t0, a.t1, std::max(2, static_cast<int>(a.plotW / 90)))) {
        double x = a.left + (t - a.t0) / (a.t1 - a.t0) * a.plotW;
        add(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dee2e6\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n",
            x, a.top, x, bottom, x, bottom + 16, t);
    }
    // One voltage tick per 50 px of height, with at least 2.
    for (double v : niceTicks(a.v0, a.v1, std::max(2, static_cast<int>(a.plotH / 50)))) {
        double y = yOf(a, v);
        add(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dee2e6\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
            a.left, y, right, y, a.left - 6, y + 4, v);
    }
    // Draws the frame, then the axis titles. The "volts" title is rotated −90° about its own
    // anchor 46 px left of the plot.
    add(out,
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
        "stroke=\"#495057\"/>\n"
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">time (s)</text>\n"
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f "
        "%.1f)\">volts</text>\n",
        a.left, a.top, a.plotW, a.plotH, a.left + a.plotW / 2, bottom + 34, a.left - 46,
        a.top + a.plotH / 2, a.left - 46, a.top + a.plotH / 2);
}

void drawMarks(std::string *out, const Axes &a, const std::vector<CutLog> &logs)
{
    for (size_t i = 0; i < logs.size(); i++)
        for (const Mark &m : logs[i].marks) {
            double x = xOf(a, m.at);
            // Marks outside the time shown are skipped.
            if (x < a.left || x > a.left + a.plotW)
                continue;
            std::string text = xmlText(m.text);
            // Near the right edge the label goes to the left of its line.
            bool leftOf = x > a.left + a.plotW - 90;
            add(out,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                "stroke-dasharray=\"2 3\"/>\n<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" "
                "fill=\"%s\" text-anchor=\"%s\">%s</text>\n",
                x, a.top, x, a.top + a.plotH, logColour(i), leftOf ? x - 3 : x + 3,
                a.top + a.plotH - 6, logColour(i), leftOf ? "end" : "start", text.c_str());
        }
}

// Setpoints dashed, then the voltages; *markers gets the marks of values
// off the axis, which lie outside the plot area.
void drawTraces(std::string *out, const Axes &a, const std::vector<CutLog> &logs, Clipped *clip,
                std::string *markers)
{
    // Setpoints go first so the voltage lines lie on top. This pass passes null for clip and
    // markers, so off-axis setpoints are neither counted nor marked.
    for (size_t i = 0; i < logs.size(); i++) {
        std::string d = pathOf(stepRuns(a, logs[i].samples, true, nullptr, nullptr));
        if (!d.empty())
            add(out,
                "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1\" "
                "stroke-dasharray=\"6 4\" opacity=\"0.8\"/>\n",
                d.c_str(), logColour(i));
    }
    for (size_t i = 0; i < logs.size(); i++) {
        std::string m;
        std::string d = pathOf(stepRuns(a, logs[i].samples, false, clip, &m));
        if (!d.empty())
            add(out, "<path d=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"/>\n",
                d.c_str(), logColour(i));
        // Each log's markers are wrapped in a group filled with that log's colour.
        if (!m.empty())
            add(markers, "<g fill=\"%s\">\n%s</g>\n", logColour(i), m.c_str());
    }
}

std::vector<std::string> legendRows(const std::vector<CutLog> &logs)
{
    std::vector<std::string> rows;
    for (const CutLog &l : logs) {
        size_t values = 0;
        for (const Sample &s : l.samples)
            values += std::isfinite(s.volts);
        char what[160];
        // The device flag chooses between the two descriptions. The plug-in wording names the DRO
        // number from interface_map.h.
        if (l.device)
            snprintf(what, sizeof what, ": what thcsim sent, %zu voltages", values);
        else
            snprintf(what, sizeof what, ": what the plug-in received (DRO %d), %zu voltages",
                     int(droArcVoltage), values);
        rows.push_back(l.name + what);
    }
    return rows;
}

bool anySetpoint(const std::vector<CutLog> &logs)
{
    for (const CutLog &l : logs)
        for (const Sample &s : l.samples)
            if (std::isfinite(s.setpoint))
                return true;
    return false;
}

void drawLegend(std::string *out, const Axes &a, const std::vector<CutLog> &logs,
                const Clipped &clip)
{
    std::vector<std::string> rows = legendRows(logs);
    // Rows start at y 40 and step 16 px. The colour sample sits 4 px above each text baseline.
    double y = 40;
    for (size_t i = 0; i < rows.size(); i++, y += 16)
        add(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"2\"/>\n<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
            a.left, y - 4, a.left + 24, y - 4, logColour(i), a.left + 30, y,
            xmlText(rows[i]).c_str());
    // A single grey dashed "setpoint" row serves all logs, and only when some log has a setpoint.
    if (anySetpoint(logs)) {
        add(out,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#495057\" "
            "stroke-dasharray=\"6 4\"/>\n<text x=\"%.1f\" y=\"%.1f\">setpoint</text>\n",
            a.left, y - 4, a.left + 24, y - 4, a.left + 30, y);
        y += 16;
    }
    // Reports how many values fell off the axis and their full range, taken from what drawTraces
    // collected.
    if (clip.above + clip.below > 0)
        add(out,
            "<text x=\"%.1f\" y=\"%.1f\" fill=\"#c92a2a\">%zu value(s) above the axis, %zu "
            "below (from %g to %g V): marked at its edge</text>\n",
            a.left, y, clip.above, clip.below, clip.lowest, clip.highest);
}

} // namespace

std::string xmlText(const std::string &s)
{
    std::string out;
    // Checks UTF-8 one sequence at a time. An invalid lead byte becomes '?' and only one byte is
    // skipped, so decoding picks up again at the next byte.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
        // 11110xxx gives 4. Continuation bytes and 0xF8 or above give 0, which means invalid.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The whole sequence must lie inside the string.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; k++)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len == 2)
            ok = c >= 0xC2; // no overlong forms
        if (ok && len == 3) {
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            // E0 followed by a byte below A0 is overlong; ED followed by A0 or above encodes
            // surrogates U+D800–U+DFFF.
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0); // overlong, surrogates
        }
        if (ok && len == 4) {
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            // F0 followed by a byte below 90 is overlong; F4 followed by 90 or above, or any lead
            // above F4, exceeds U+10FFFF.
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            out += '?';
            i++;
            continue;
        }
        if (len > 1) {
            out.append(s, i, len);
        } else if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += static_cast<char>(c);
        }
        i += len;
    }
    return out;
}

std::string renderSvg(const std::vector<CutLog> &logs, const PlotOptions &o)
{
    Axes a = computeAxes(logs, o);
    // Without a given title, the default names the wall-clock time of the axes' origin.
    std::string title = o.title.empty() ? "Arc voltage from " + wallClockText(a.origin) : o.title;
    std::string out;
    // %% writes a literal percent sign. The clipPath id "plot" is what the trace group refers to
    // below.
    add(&out,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<title>%s</title>\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
        "<text x=\"%.1f\" y=\"22\" font-size=\"15\" font-weight=\"bold\">%s</text>\n"
        "<defs><clipPath id=\"plot\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
        "height=\"%.1f\"/></clipPath></defs>\n",
        o.width, o.height, o.width, o.height, xmlText(title).c_str(), a.left,
        xmlText(title).c_str(), a.left, a.top, a.plotW, a.plotH);
    // Phase bands are drawn first so the grid and traces paint over them.
    drawPhases(&out, a, logs);
    drawGrid(&out, a);
    out += "<g clip-path=\"url(#plot)\">\n";
    // drawTraces fills the clip counts that drawLegend then reports, so the legend must come after
    // the traces.
    Clipped clip;
    std::string markers;
    drawTraces(&out, a, logs, &clip, &markers);
    // The markers are appended after the clipped group closes, so they show in the margin outside
    // the plot.
    out += "</g>\n" + markers;
    drawMarks(&out, a, logs);
    drawLegend(&out, a, logs, clip);
    out += "</svg>\n";
    return out;
}

} // namespace thcplot
