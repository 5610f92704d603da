/*
 * Draws sales buckets as bars that move from the previous values to the new ones, with a tooltip
 * for the hovered bar. New data replaces the model and restarts the animation, whose ticks only
 * request repaints. Painting and hit testing build the painter the same way, so the bar found
 * under the pointer matches the one drawn.
 */
#include "dashboard/ui/monthly_sales_bar_chart.h"

#include "core/money.h"
#include "dashboard/ui/chart_style.h"
#include "reports/bar_chart_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace zavod {

MonthlySalesBarChart::MonthlySalesBarChart(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(true);
    m_animation.setDuration(kChartAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void MonthlySalesBarChart::setBuckets(const QList<SalesBucket>& buckets)
{
    // The old bars must be saved before the model is replaced. If the number of bars differs, as
    // on the first call, the new ones grow from 0.
    m_fromBars = m_model.bars;
    m_buckets = buckets;
    m_model = monthlyChartModel(buckets, currentMoneySettings().decimals);
    if (m_fromBars.size() != m_model.bars.size()) {
        m_fromBars = QList<double>(m_model.bars.size(), 0.0);
    }
    m_animation.stop();
    m_animation.start();
    update();
}

BarChartPainter MonthlySalesBarChart::chartPainter() const
{
    return {QSizeF(size()), m_model.scale, m_buckets.size(), dashboardChartStyle()};
}

double MonthlySalesBarChart::xOf(int index) const
{
    return chartPainter().xOf(index);
}

QString MonthlySalesBarChart::tooltipText() const
{
    // The hovered index survives a change of data, so it can lie past the end of a shorter list.
    if (!m_hovered || *m_hovered < 0 || *m_hovered >= m_buckets.size()) {
        return {};
    }
    return monthlyTooltipText(m_buckets.at(*m_hovered));
}

void MonthlySalesBarChart::hoverBar(std::optional<int> index)
{
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
}

void MonthlySalesBarChart::mouseMoveEvent(QMouseEvent* event)
{
    hoverBar(chartPainter().barAt(event->position()));
}

void MonthlySalesBarChart::leaveEvent(QEvent* event)
{
    hoverBar(std::nullopt);
    QWidget::leaveEvent(event);
}

void MonthlySalesBarChart::paintEvent(QPaintEvent*)
{
    BarChartSeries series;
    series.values = m_model.bars;
    series.valuesFrom = m_fromBars;
    // When no animation is running, the bars are drawn at their final values.
    series.progress
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    for (const SalesBucket& bucket : m_buckets) {
        series.labels.append(dashboardMonthLabel(bucket.key));
    }
    series.hovered = m_hovered;
    series.hoverText = tooltipText();
    QPainter painter(this);
    chartPainter().paint(painter, series);
}

} // namespace zavod
