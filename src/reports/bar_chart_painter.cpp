/*
 * Turns a list of values into bars and maps a pointer position back to a bar. The constructor
 * works out the plot rectangle once; slot widths, bar centres, hit testing and painting then share
 * it with the bar count. Painting draws the axis first, then labels and bars, and last the
 * tooltip, so that it lies on top.
 */
#include "reports/bar_chart_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zavod {

// Members initialise in declaration order, so m_bounds must stay declared before m_plot, which is
// computed from it.
BarChartPainter::BarChartPainter(
    QSizeF size, const ChartScale& scale, qsizetype count, const ChartStyle& style)
    : m_style(style)
    , m_bounds(QPointF(0, 0), size)
    , m_plot(chart::plotArea(m_bounds, chartAxisWidth(scale, chart::axisFont(style.font))))
    , m_scale(scale)
    , m_count(count)
{
}

double BarChartPainter::slotWidth() const
{
    return m_plot.width() / static_cast<double>(std::max<qsizetype>(1, m_count));
}

double BarChartPainter::xOf(int index) const
{
    const auto n = std::max<qsizetype>(1, m_count);
    // With the plot's left at 40, a width of 300 and 3 bars, the centres are 90, 190 and 290.
    return m_plot.left() + m_plot.width() * (index + 0.5) / static_cast<double>(n);
}

double BarChartPainter::yOf(double value) const
{
    return chart::yOf(value, m_scale, m_plot);
}

std::optional<int> BarChartPainter::barAt(const QPointF& point) const
{
    if (m_count == 0 || !m_plot.contains(point)) {
        return std::nullopt;
    }
    const int i
        = static_cast<int>((point.x() - m_plot.left()) / (m_plot.width() / static_cast<double>(m_count)));
    // The plot's right edge counts as inside, and there the division gives m_count, one past the
    // last bar.
    return std::clamp(i, 0, static_cast<int>(m_count - 1));
}

void BarChartPainter::paint(QPainter& painter, const BarChartSeries& series) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    chart::paintValueAxis(painter, m_plot, m_scale, m_style);
    const double labelWidth = slotWidth() * std::max(1, series.labelSpan) - 2;
    const QColor color = series.color.value_or(m_style.colors.series);
    const double barWidth = series.barWidth;
    for (qsizetype i = 0; i < series.values.size(); ++i) {
        const double x = xOf(static_cast<int>(i));
        if (!series.labels.value(i).isEmpty()) {
            chart::paintBottomLabel(painter, m_plot, x, series.labels.value(i), m_style, labelWidth);
        }
        const double value = chart::grown(series.valuesFrom.value(i), series.values[i], series.progress);
        // The label is already drawn by now, so a bar without height still keeps its label.
        if (value <= 0) {
            continue;
        }
        const double top = yOf(std::min(value, m_scale.top));
        const QRectF bar(x - barWidth / 2, top, barWidth, m_plot.bottom() - top);
        QPainterPath path;
        const double radius = std::min(4.0, bar.height());
        // Rounded top corners, square foot.
        path.addRoundedRect(bar, radius, radius);
        // The rectangle squares off the lower half. The two shapes overlap, and the winding fill
        // keeps that overlap filled.
        path.addRect(bar.adjusted(0, bar.height() / 2, 0, 0));
        path.setFillRule(Qt::WindingFill);
        QColor fill = color;
        if (series.hovered && *series.hovered != i) {
            fill = chart::translucent(fill, 0.7);
        }
        painter.fillPath(path.simplified(), fill);
    }
    // The hovered index is checked against the values before it is used to read one.
    if (series.hovered && *series.hovered >= 0 && *series.hovered < series.values.size()) {
        const int i = *series.hovered;
        const double top = yOf(std::clamp(series.values[i], 0.0, m_scale.top));
        chart::paintTooltip(painter, QPointF(xOf(i), top), series.hoverText, m_bounds, m_style);
    }
    painter.restore();
}

} // namespace zavod
