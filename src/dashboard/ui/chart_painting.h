#pragma once

#include "dashboard/chart_model.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace zavod {

class AppTheme;

// What the dashboard's chart painters share: the axis label font, the grid with the value axis,
// the tooltip box, and the value-to-pixel mapping of a plot.
namespace chart {

inline constexpr int kBottomAxisHeight = 26;
inline constexpr int kAnimationMs = 150;
inline constexpr int kTooltipMaxWidth = 120;

// 10.5-point text.
QFont axisFont();
// The plot area of a chart of `size` whose value axis needs `axisWidth` pixels.
QRectF plotArea(const QRectF& bounds, int axisWidth);
// The y of `value` in `plot` on `scale`.
double yOf(double value, const ChartScale& scale, const QRectF& plot);
// Horizontal grid lines at every tick and the tick labels right-aligned 4 pixels left of the plot.
void paintValueAxis(QPainter& painter, const QRectF& plot, const ChartScale& scale, const AppTheme& theme);
// A bottom-axis label centred on `x`, 6 pixels below the plot, cut to `maxWidth` when given.
void paintBottomLabel(QPainter& painter, const QRectF& plot, double x, const QString& text,
    const AppTheme& theme, double maxWidth = 0);
// The tooltip box with `text`, above `anchor` when it fits in `bounds`, else below it.
void paintTooltip(QPainter& painter, const QPointF& anchor, const QString& text, const QRectF& bounds,
    const AppTheme& theme);

} // namespace chart
} // namespace zavod
