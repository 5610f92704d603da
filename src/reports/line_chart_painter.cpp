#include "reports/line_chart_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace zavod {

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
    if (series.values.isEmpty()) {
        painter.restore();
        return;
    }
    const double t = series.progress;
    QPolygonF first;
    QPolygonF second;
    for (qsizetype i = 0; i < series.values.size(); ++i) {
        const double x = xOf(static_cast<int>(i));
        first << QPointF(x, yOf(chart::grown(series.valuesFrom.value(i), series.values[i], t)));
        second << QPointF(
            x, yOf(chart::grown(series.secondValuesFrom.value(i), series.secondValues.value(i), t)));
    }
    const double zero = yOf(std::clamp(0.0, m_scale.bottom, m_scale.top));
    QPainterPath fill;
    fill.moveTo(first.first().x(), zero);
    for (const QPointF& p : first) {
        fill.lineTo(p);
    }
    fill.lineTo(first.last().x(), zero);
    fill.closeSubpath();
    painter.fillPath(fill, chart::translucent(colors.series, 0.08));
    painter.setPen(QPen(colors.series, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(first);
    painter.setPen(QPen(colors.secondSeries, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(second);

    if (series.hovered && *series.hovered >= 0 && *series.hovered < first.size()) {
        const int i = *series.hovered;
        painter.setPen(QPen(colors.guide, 1, Qt::DashLine));
        painter.drawLine(QPointF(first[i].x(), m_plot.top()), QPointF(first[i].x(), m_plot.bottom()));
        for (const auto& [point, color] :
            {std::pair{first[i], colors.series}, std::pair{second[i], colors.secondSeries}}) {
            painter.setPen(QPen(colors.background, 2));
            painter.setBrush(color);
            painter.drawEllipse(point, 4, 4);
        }
        chart::paintTooltip(painter, QPointF(first[i].x(), std::min(first[i].y(), second[i].y())),
            series.hoverText, m_bounds, m_style);
    }
    painter.restore();
}

} // namespace zavod
