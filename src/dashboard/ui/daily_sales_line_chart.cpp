/*
 * Draws two lines over a shared scale and moves them from old values to new. setBuckets stores the
 * buckets, derives the model and restarts the animation, whose ticks only request a repaint;
 * paintEvent then hands both models and the progress to a painter built on the spot. Pointer
 * positions are resolved by a painter built the same way, so the hovered day matches the drawing.
 */
#include "dashboard/ui/daily_sales_line_chart.h"

#include "core/money.h"
#include "dashboard/ui/chart_style.h"
#include "reports/line_chart_painter.h"

#include <QMouseEvent>
#include <QPainter>

namespace zavod {

DailySalesLineChart::DailySalesLineChart(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    m_animation.setDuration(kChartAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void DailySalesLineChart::setBuckets(const QList<SalesBucket>& buckets)
{
    // The outgoing model must be saved before it is overwritten, as the lines start from it.
    m_from = m_model;
    m_buckets = buckets;
    m_model = dailyChartModel(buckets, currentMoneySettings().decimals);
    // Old and new values are paired by position, so lengths must agree; if they differ, the old
    // model becomes a zeroed copy of the new one and the lines grow from zero.
    if (m_from.sales.size() != m_model.sales.size()) {
        m_from = m_model;
        for (double& v : m_from.sales) {
            v = 0;
        }
        for (double& v : m_from.profit) {
            v = 0;
        }
    }
    m_animation.stop();
    m_animation.start();
    update();
}

LineChartPainter DailySalesLineChart::chartPainter() const
{
    return {QSizeF(size()), m_model.scale, m_buckets.size(), dashboardChartStyle()};
}

double DailySalesLineChart::xOf(int position) const
{
    return chartPainter().xOf(position);
}

QString DailySalesLineChart::tooltipText() const
{
    // A hover outlives setBuckets, so its position may lie beyond a shorter new series.
    if (!m_hovered || *m_hovered < 0 || *m_hovered >= m_model.sales.size()) {
        return {};
    }
    const int i = *m_hovered;
    return dailyTooltipText(m_buckets,
        {{DailySeries::sales, i, m_model.sales[i]}, {DailySeries::profit, i, m_model.profit[i]}},
        currentMoneySettings().decimals);
}

void DailySalesLineChart::hoverPosition(std::optional<int> position)
{
    if (position != m_hovered) {
        m_hovered = position;
        update();
    }
}

void DailySalesLineChart::mouseMoveEvent(QMouseEvent* event)
{
    hoverPosition(chartPainter().positionAt(event->position()));
}

void DailySalesLineChart::leaveEvent(QEvent* event)
{
    hoverPosition(std::nullopt);
    QWidget::leaveEvent(event);
}

void DailySalesLineChart::paintEvent(QPaintEvent*)
{
    const ChartColors colors = dashboardChartStyle().colors;
    LineChartSeries series;
    series.lines = {
        ChartLine{m_model.sales, m_from.sales, colors.series, 2.5, 0.08},
        ChartLine{m_model.profit, m_from.profit, colors.secondSeries, 2, 0},
    };
    // Outside a run the new values are drawn in full.
    series.progress
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    for (const int i : m_model.labelPositions) {
        series.labels.append({i, dashboardDayLabel(m_buckets.at(i).key)});
    }
    series.hovered = m_hovered;
    series.hoverText = tooltipText();
    QPainter painter(this);
    chartPainter().paint(painter, series);
}

} // namespace zavod
