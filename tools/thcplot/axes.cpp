// The scales of the picture: where each time and voltage goes.
#include <algorithm>
#include <cmath>

#include "plot.h"

namespace thcplot {

namespace {

// Beyond this many times the size of the bulk of the values (the upper
// quartile of their sizes), a value is an outlier: marked at the edge of the
// axis, not fitted. Wide enough for a pierce or a void above a cut, or a
// cut at a much higher setpoint than the rest of the log.
constexpr double outlierFactor = 10.0;

double quantile(const std::vector<double> &sorted, double q)
{
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
}

double niceStep(double range, int n)
{
    double raw = range / (n > 0 ? n : 1);
    double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * p >= raw)
            return m * p;
    return 10 * p;
}

void timeRange(const std::vector<CutLog> &logs, double *first, double *last)
{
    *first = INFINITY;
    *last = -INFINITY;
    auto take = [&](double at) {
        *first = std::min(*first, at);
        *last = std::max(*last, at);
    };
    for (const CutLog &l : logs) {
        for (const Sample &s : l.samples)
            take(s.at);
        for (const Mark &m : l.marks)
            take(m.at);
    }
}

// Volts from the values in view: 0 to the top of the bulk, outliers left out.
void voltRange(const std::vector<CutLog> &logs, const Axes &a, double *lo, double *hi)
{
    std::vector<double> v;
    double setpointTop = 0;
    for (const CutLog &l : logs)
        for (const Sample &s : l.samples) {
            double t = (s.at - a.origin) / 1000.0;
            if (t < a.t0 || t > a.t1)
                continue;
            // 0 is the reading without an arc, often most of a log: the
            // bulk is what the arc gives.
            if (std::isfinite(s.volts) && s.volts != 0)
                v.push_back(s.volts);
            if (std::isfinite(s.setpoint))
                setpointTop = std::max(setpointTop, s.setpoint);
        }
    *lo = 0;
    *hi = setpointTop;
    if (v.empty())
        return;
    std::vector<double> size;
    for (double x : v)
        size.push_back(std::fabs(x));
    std::sort(size.begin(), size.end());
    double limit = quantile(size, 0.75) * outlierFactor;
    for (double x : v)
        if (std::fabs(x) <= limit) {
            *hi = std::max(*hi, x);
            *lo = std::min(*lo, x);
        }
}

} // namespace

bool hasContent(const std::vector<CutLog> &logs)
{
    for (const CutLog &l : logs) {
        if (!l.marks.empty())
            return true;
        for (const Sample &s : l.samples)
            if (std::isfinite(s.volts))
                return true;
    }
    return false;
}

std::vector<double> niceTicks(double lo, double hi, int n)
{
    std::vector<double> t;
    if (!(hi > lo))
        return t;
    double step = niceStep(hi - lo, n);
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; k++)
        t.push_back(k * step == 0 ? 0.0 : k * step); // no "-0"
    return t;
}

Axes computeAxes(const std::vector<CutLog> &logs, const PlotOptions &o)
{
    Axes a;
    double first, last;
    timeRange(logs, &first, &last);
    if (!std::isfinite(first))
        first = last = 0;
    a.origin = first;
    a.t0 = std::isnan(o.from) ? 0.0 : o.from;
    a.t1 = std::isnan(o.to) ? (last - first) / 1000.0 : o.to;
    if (!(a.t1 > a.t0))
        a.t1 = a.t0 + 1.0;

    double lo, hi;
    voltRange(logs, a, &lo, &hi);
    // Some room above the highest value; round ends where the ticks fall.
    double step = niceStep(std::max(hi - lo, 1.0) * 1.1, 6);
    a.v0 = std::isnan(o.ymin) ? std::floor(lo / step) * step : o.ymin;
    a.v1 = std::isnan(o.ymax) ? std::ceil((hi + 0.05 * (hi - lo)) / step) * step : o.ymax;
    if (!(a.v1 > a.v0))
        a.v1 = a.v0 + step;

    a.left = 64;
    // Room for the title and the legend: a row a log, the setpoint's and the
    // one for values off the axis.
    a.top = 40 + 16 * static_cast<double>(logs.size() + 2);
    a.plotW = std::max(o.width - a.left - 24, 10.0);
    a.plotH = std::max(o.height - a.top - 44, 10.0);
    return a;
}

double xOf(const Axes &a, double at)
{
    double t = (at - a.origin) / 1000.0;
    return a.left + (t - a.t0) / (a.t1 - a.t0) * a.plotW;
}

double yOf(const Axes &a, double volts)
{
    return a.top + a.plotH - (volts - a.v0) / (a.v1 - a.v0) * a.plotH;
}

} // namespace thcplot
