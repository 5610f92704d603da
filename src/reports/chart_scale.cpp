/*
 * Turns the smallest and largest value of a chart into an axis with round steps, then into tick
 * values, label texts and the width those labels need. The step is chosen first and both ends are
 * then moved outwards to whole multiples of it, so that zero falls on a tick. No state is kept
 * between calls.
 */
#include "reports/chart_scale.h"

#include "core/formatting.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr double kHeadroom = 1.08;
constexpr int kMaxTickIndex = 1000;

bool usable(double x)
{
    return std::isfinite(x) && x > 0;
}

} // namespace

ChartScale ChartScale::of(double smallest, double largest)
{
    // For values from 0 to 100 the raw top is 108, a fifth of that is 21.6, the step becomes 25
    // and the top 125.
    const double top0 = largest > 0 ? largest * kHeadroom : 0;
    const double bottom0 = smallest < 0 ? smallest * kHeadroom : 0; // also 0 for NaN
    const double range = top0 - bottom0;
    if (!usable(range)) {
        return {};
    }
    ChartScale scale;
    scale.step = niceStep(range / 5);
    scale.top = std::ceil(top0 / scale.step) * scale.step;
    scale.bottom = std::floor(bottom0 / scale.step) * scale.step;
    if (scale.top == scale.bottom) {
        scale.top = scale.bottom + scale.step;
    }
    return scale;
}

double niceStep(double rawStep)
{
    if (!usable(rawStep)) {
        return 1;
    }
    // The exponent can come out one too low for an exact power of ten; the quotient is then 10 and
    // the last return still gives that power. A quotient of 7 ends there too, as 10.
    const int exponent = static_cast<int>(std::floor(std::log(rawStep) / 2.302585092994046));
    const double magnitude = std::pow(10.0, exponent);
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (rawStep / magnitude <= factor + 1e-9) {
            return factor * magnitude;
        }
    }
    return 10 * magnitude;
}

QList<double> chartTicks(const ChartScale& scale)
{
    if (!usable(scale.step)) {
        return {scale.bottom, scale.top};
    }
    // The quotient may miss a whole number by a rounding error, which a plain cast could turn into
    // one tick too few.
    const double span = std::round((scale.top - scale.bottom) / scale.step);
    const int n = std::isfinite(span) ? static_cast<int>(std::clamp(span, 0.0, double(kMaxTickIndex))) : 0;
    QList<double> ticks;
    ticks.reserve(n + 1);
    for (int j = 0; j <= n; ++j) {
        ticks.append(scale.bottom + j * scale.step);
    }
    return ticks;
}

QString axisValueText(double value)
{
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == 0) {
        return u"0"_s;
    }
    return formatGroupedQty(rounded);
}

int chartAxisWidth(const ChartScale& scale, const QFont& font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const double tick : chartTicks(scale)) {
        widest = std::max(widest, metrics.horizontalAdvance(axisValueText(tick)));
    }
    return std::max(28, static_cast<int>(std::ceil(widest)) + 10);
}

} // namespace zavod
