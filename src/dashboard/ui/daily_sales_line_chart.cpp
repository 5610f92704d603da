#include "dashboard/ui/daily_sales_line_chart.h"

#include "core/money.h"
#include "core/ui/theme.h"
#include "dashboard/ui/chart_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zavod {

namespace {

const QColor kProfitGreen(0x2E, 0x7D, 0x32);

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

DailySalesLineChart::DailySalesLineChart(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_animation.setDuration(chart::kAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void DailySalesLineChart::setBuckets(const QList<SalesBucket>& buckets)
{
    m_from = m_model;
    m_buckets = buckets;
    m_model = dailyChartModel(buckets, currentMoneySettings().decimals);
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

QRectF DailySalesLineChart::plot() const
{
    return chart::plotArea(QRectF(rect()), chartAxisWidth(m_model.scale, chart::axisFont()));
}

double DailySalesLineChart::xOf(int position) const
{
    const QRectF area = plot();
    const auto n = m_buckets.size();
    if (n < 2) {
        return area.left();
    }
    return area.left() + area.width() * position / static_cast<double>(n - 1);
}

QString DailySalesLineChart::tooltipText() const
{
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
    const auto n = m_buckets.size();
    const QRectF area = plot();
    if (n == 0 || !area.adjusted(-8, -8, 8, 8).contains(event->position())) {
        hoverPosition(std::nullopt);
        return;
    }
    const double step = n < 2 ? 1 : area.width() / static_cast<double>(n - 1);
    const int i = static_cast<int>(std::lround((event->position().x() - area.left()) / step));
    hoverPosition(std::clamp(i, 0, static_cast<int>(n - 1)));
}

void DailySalesLineChart::leaveEvent(QEvent* event)
{
    hoverPosition(std::nullopt);
    QWidget::leaveEvent(event);
}

void DailySalesLineChart::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plot();
    const ChartScale& scale = m_model.scale;
    chart::paintValueAxis(painter, area, scale, theme);
    for (const int i : m_model.labelPositions) {
        chart::paintBottomLabel(painter, area, xOf(i), dashboardDayLabel(m_buckets.at(i).key), theme);
    }
    if (m_model.sales.isEmpty()) {
        return;
    }
    const double t
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    QPolygonF sales;
    QPolygonF profit;
    for (qsizetype i = 0; i < m_model.sales.size(); ++i) {
        const double x = xOf(static_cast<int>(i));
        sales << QPointF(x, chart::yOf(lerp(m_from.sales.value(i), m_model.sales[i], t), scale, area));
        profit << QPointF(x, chart::yOf(lerp(m_from.profit.value(i), m_model.profit[i], t), scale, area));
    }
    const double zero = chart::yOf(std::clamp(0.0, scale.bottom, scale.top), scale, area);
    QPainterPath fill;
    fill.moveTo(sales.first().x(), zero);
    for (const QPointF& p : sales) {
        fill.lineTo(p);
    }
    fill.lineTo(sales.last().x(), zero);
    fill.closeSubpath();
    painter.fillPath(fill, withOpacity(theme.scheme.primary, 0.08));
    painter.setPen(QPen(theme.scheme.primary, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(sales);
    painter.setPen(QPen(kProfitGreen, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(profit);

    if (m_hovered && *m_hovered < sales.size()) {
        const int i = *m_hovered;
        painter.setPen(QPen(theme.scheme.outline, 1, Qt::DashLine));
        painter.drawLine(QPointF(sales[i].x(), area.top()), QPointF(sales[i].x(), area.bottom()));
        for (const auto& [point, color] :
            {std::pair{sales[i], theme.scheme.primary}, std::pair{profit[i], kProfitGreen}}) {
            painter.setPen(QPen(theme.scheme.surface, 2));
            painter.setBrush(color);
            painter.drawEllipse(point, 4, 4);
        }
        chart::paintTooltip(painter, QPointF(sales[i].x(), std::min(sales[i].y(), profit[i].y())),
            tooltipText(), QRectF(rect()), theme);
    }
}

} // namespace zavod
