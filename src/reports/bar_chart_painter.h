#pragma once

#include "reports/chart_painting.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <optional>

class QPainter;

namespace zavod {

// Bars from zero with rounded tops and a label under each; a hovered bar stays solid while the
// others fade, and its tooltip points at the top of its full height.
struct BarChartSeries {
    static constexpr double kDefaultBarWidth = 14;

    QList<double> values;
    // The heights the bars grow from (0 where missing) and how far they have grown, 0..1.
    QList<double> valuesFrom;
    double progress = 1;
    // One per bar; an empty one leaves its bar unlabelled. A label may spread over `labelSpan`
    // slots, cut to them.
    QStringList labels;
    int labelSpan = 1;
    double barWidth = BarChartSeries::kDefaultBarWidth;
    // The bars' colour; the style's series colour when none.
    std::optional<QColor> color;
    std::optional<int> hovered;
    QString hoverText;
};

// A bar chart of `count` bars in a chart of `size` on any paint device: each bar in the middle of
// an equal slot of the plot's width. Views ask it which bar is where, so that the pointer finds
// what was drawn.
class BarChartPainter {
public:
    static constexpr double kBarWidth = BarChartSeries::kDefaultBarWidth;

    BarChartPainter(QSizeF size, const ChartScale& scale, qsizetype count, const ChartStyle& style);

    QRectF bounds() const { return m_bounds; }
    QRectF plot() const { return m_plot; }
    // The width of one bar's slot.
    double slotWidth() const;
    // The centre x of bar i.
    double xOf(int index) const;
    double yOf(double value) const;
    // The bar whose slot holds `point`, none when there are no bars or `point` is outside the plot.
    std::optional<int> barAt(const QPointF& point) const;

    // Paints `series` with the painter's origin at the chart's top left.
    void paint(QPainter& painter, const BarChartSeries& series) const;

private:
    ChartStyle m_style;
    QRectF m_bounds;
    QRectF m_plot;
    ChartScale m_scale;
    qsizetype m_count = 0;
};

} // namespace zavod
