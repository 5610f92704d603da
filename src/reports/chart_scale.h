#pragma once

#include <QList>
#include <QString>

class QFont;

namespace zavod {

// The value axis of a chart: bottom ≤ 0 ≤ top, top − bottom a whole number of steps.
struct ChartScale {
    double bottom = 0;
    double top = 1;
    double step = 0.25;

    // The axis for values from `smallest` to `largest`, with 8 % headroom above the largest and
    // below the smallest negative value, in steps of `niceStep` of a fifth of the span.
    static ChartScale of(double smallest, double largest);

    bool operator==(const ChartScale&) const = default;
};

// `rawStep` rounded up to 1, 2, 2.5 or 5 times a power of ten; 1 for a step that is not a
// positive finite number.
double niceStep(double rawStep);
// bottom, bottom + step, … top (at most 1,001 values); just bottom and top for an unusable step.
QList<double> chartTicks(const ChartScale& scale);
// The label of an axis value: rounded to three decimals, grouped, "0" for a value that rounds
// to zero either side.
QString axisValueText(double value);
// Pixels reserved for the value axis: the widest tick label in `font`, plus 10, at least 28.
int chartAxisWidth(const ChartScale& scale, const QFont& font);

} // namespace zavod
