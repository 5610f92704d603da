#pragma once

#include "reports/chart_scale.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace zavod {

// The colours a chart draws with. A screen takes them from its theme, a printed report from its
// page, so the painters never look either up.
struct ChartColors {
    QColor series; // the bars, the first line and the area under it
    QColor secondSeries; // the second line
    QColor onSeries; // text written on a doughnut's sections
    QColor grid;
    QColor axisText;
    QColor guide; // the line down from a hovered point
    QColor background; // the ring around a hovered point, so that it stands off the lines
    QColor tooltip;
    QColor onTooltip;
};

// How a chart looks: its colours and the font whose family and style its texts are set in. The
// painters choose the sizes, so that a chart reads the same on every device.
struct ChartStyle {
    ChartColors colors;
    QFont font;
};

// What the chart painters share: the axis label font, the grid with the value axis, the tooltip
// box, and the value-to-pixel mapping of a plot.
namespace chart {

inline constexpr int kBottomAxisHeight = 26;
inline constexpr int kTooltipMaxWidth = 120;

// `font` at 10.5 points.
QFont axisFont(const QFont& font);
// The plot area of a chart in `bounds` whose value axis needs `axisWidth` pixels.
QRectF plotArea(const QRectF& bounds, int axisWidth);
// The y of `value` in `plot` on `scale`.
double yOf(double value, const ChartScale& scale, const QRectF& plot);
// A value on its way from `from` to `to`, `progress` (0..1) of the way along.
double grown(double from, double to, double progress);
// `color` with its alpha set to `opacity` (0..1).
QColor translucent(QColor color, double opacity);
// Horizontal grid lines at every tick and the tick labels right-aligned 4 pixels left of the plot.
void paintValueAxis(QPainter& painter, const QRectF& plot, const ChartScale& scale, const ChartStyle& style);
// A bottom-axis label centred on `x`, 6 pixels below the plot, cut to `maxWidth` when given.
void paintBottomLabel(QPainter& painter, const QRectF& plot, double x, const QString& text,
    const ChartStyle& style, double maxWidth = 0);
// The tooltip box with `text`, above `anchor` when it fits in `bounds`, else below it.
void paintTooltip(QPainter& painter, const QPointF& anchor, const QString& text, const QRectF& bounds,
    const ChartStyle& style);

} // namespace chart
} // namespace zavod
