// The picture of one or more cut logs: one long trace over a time axis that
// all logs share (their rows' wall-clock times), so what the plug-in showed
// and what the device sent can be compared point for point. Pure logic.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "cutlog.h"

namespace thcplot {

struct PlotOptions {
    double width = 1200, height = 500;                      // px
    double from = std::numeric_limits<double>::quiet_NaN(); // seconds on the axis; NaN: all
    double to = std::numeric_limits<double>::quiet_NaN();
    double ymin = std::numeric_limits<double>::quiet_NaN(); // volts; NaN: from the data
    double ymax = std::numeric_limits<double>::quiet_NaN();
    std::string title; // "" = "Arc voltage from <start time>"
};

struct Axes {
    double origin = 0;        // wall-clock ms at 0 s
    double t0 = 0, t1 = 1;    // seconds shown
    double v0 = 0, v1 = 1;    // volts shown
    double left = 0, top = 0; // the plot area, px
    double plotW = 1, plotH = 1;
};

// Whether the logs hold anything to draw (a sample with a value, or a mark).
bool hasContent(const std::vector<CutLog> &logs);

// The axes for the logs: time from the earliest row (or --from/--to), volts
// from 0 (or below, for negative values) up to the values, leaving out the
// far outliers, which are marked at the edge instead of squashing the trace;
// the plot area below the title and legend.
Axes computeAxes(const std::vector<CutLog> &logs, const PlotOptions &o);

double xOf(const Axes &a, double at);    // wall-clock ms -> px
double yOf(const Axes &a, double volts); // volts -> px

// Round steps (1, 2 or 5 times a power of ten) from lo to hi, about n of them.
std::vector<double> niceTicks(double lo, double hi, int n);

// The whole SVG document.
std::string renderSvg(const std::vector<CutLog> &logs, const PlotOptions &o);

// Text for XML: markup characters escaped, control bytes and bytes that are
// not UTF-8 replaced by '?', so any log makes a well-formed document.
std::string xmlText(const std::string &s);

} // namespace thcplot
