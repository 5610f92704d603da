/*
 * Fixes the plot area once from the size and the width of the axis labels, then maps positions and
 * values into it, both for drawing and for finding the position under a pointer. Painting goes
 * from back to front: grid and labels, filled areas, lines, then the guide, dots and tooltip of a
 * hovered position. The points computed for the lines are reused for the dots, so that these stay
 * on the line while it grows.
 */
#include "reports/line_chart_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace zavod {

// Members are initialised in the order of their declaration, so m_bounds has to stay declared
// before m_plot, which is computed from it.
LineChartPainter::LineChartPainter(
    QSizeF size, const ChartScale& scale, qsizetype count, const ChartStyle& style)
    : m_style(style)
    , m_bounds(QPointF(0, 0), size)
    , m_plot(chart::plotArea(m_bounds, chartAxisWidth(scale, chart::axisFont(style.font))))
    , m_scale(scale)
    , m_count(count)
{
}

double LineChartPainter::xOf(int position) const
{
    if (m_count < 2) {
        return m_plot.left();
    }
    return m_plot.left() + m_plot.width() * position / static_cast<double>(m_count - 1);
}

double LineChartPainter::yOf(double value) const
{
    return chart::yOf(value, m_scale, m_plot);
}

std::optional<int> LineChartPainter::positionAt(const QPointF& point) const
{
    if (m_count == 0 || !m_plot.adjusted(-8, -8, 8, 8).contains(point)) {
        return std::nullopt;
    }
    // With four positions over 300 pixels the step is 100, so a point 149 pixels in gives 1 and
    // one 150 pixels in gives 2. The clamp is for the 8-pixel margin, where rounding could leave
    // the range when the step is narrow.
    const double step = m_count < 2 ? 1 : m_plot.width() / static_cast<double>(m_count - 1);
    const int i = static_cast<int>(std::lround((point.x() - m_plot.left()) / step));
    return std::clamp(i, 0, static_cast<int>(m_count - 1));
}

void LineChartPainter::paint(QPainter& painter, const LineChartSeries& series) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ChartColors& colors = m_style.colors;
    chart::paintValueAxis(painter, m_plot, m_scale, m_style);
    for (const ChartLabel& label : series.labels) {
        chart::paintBottomLabel(painter, m_plot, xOf(label.position), label.text, m_style);
    }
    // The axis is painted even without data; the return also keeps first() and last() below from
    // running on an empty polygon.
    if (m_count == 0 || series.lines.isEmpty()) {
        painter.restore();
        return;
    }
    const double t = series.progress;
    const double zero = yOf(std::clamp(0.0, m_scale.bottom, m_scale.top));
    QList<QPolygonF> polylines;
    for (const ChartLine& line : series.lines) {
        QPolygonF points;
        for (qsizetype i = 0; i < m_count; ++i) {
            points << QPointF(xOf(static_cast<int>(i)),
                yOf(chart::grown(line.valuesFrom.value(i), line.values.value(i), t)));
        }
        polylines.append(points);
        if (line.fillOpacity > 0) {
            QPainterPath fill;
            fill.moveTo(points.first().x(), zero);
            for (const QPointF& p : points) {
                fill.lineTo(p);
            }
            fill.lineTo(points.last().x(), zero);
            fill.closeSubpath();
            painter.fillPath(fill, chart::translucent(line.color, line.fillOpacity));
        }
    }
    // A second pass, so that no filled area covers a line drawn earlier.
    for (qsizetype l = 0; l < series.lines.size(); ++l) {
        const ChartLine& line = series.lines[l];
        painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(polylines[l]);
    }

    if (series.hovered && *series.hovered >= 0 && *series.hovered < m_count) {
        const int i = *series.hovered;
        const double x = xOf(i);
        painter.setPen(QPen(colors.guide, 1, Qt::DashLine));
        painter.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        // y grows downwards, so the smallest y is the topmost dot, and the tooltip is anchored
        // there.
        double highest = m_plot.bottom();
        for (qsizetype l = 0; l < series.lines.size(); ++l) {
            const QPointF point = polylines[l][i];
            highest = std::min(highest, point.y());
            painter.setPen(QPen(colors.background, 2));
            painter.setBrush(series.lines[l].color);
            painter.drawEllipse(point, 4, 4);
        }
        chart::paintTooltip(painter, QPointF(x, highest), series.hoverText, m_bounds, m_style);
    }
    painter.restore();
}

} // namespace zavod
