#include "dashboard/ui/monthly_sales_bar_chart.h"

#include "core/money.h"
#include "core/ui/theme.h"
#include "dashboard/ui/chart_painting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zavod {

MonthlySalesBarChart::MonthlySalesBarChart(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_animation.setDuration(chart::kAnimationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void MonthlySalesBarChart::setBuckets(const QList<SalesBucket>& buckets)
{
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

QRectF MonthlySalesBarChart::plot() const
{
    return chart::plotArea(QRectF(rect()), chartAxisWidth(m_model.scale, chart::axisFont()));
}

double MonthlySalesBarChart::xOf(int index) const
{
    const QRectF area = plot();
    const auto n = std::max<qsizetype>(1, m_buckets.size());
    return area.left() + area.width() * (index + 0.5) / static_cast<double>(n);
}

QString MonthlySalesBarChart::tooltipText() const
{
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
    const QRectF area = plot();
    const auto n = m_buckets.size();
    if (n == 0 || !area.contains(event->position())) {
        hoverBar(std::nullopt);
        return;
    }
    const int i
        = static_cast<int>((event->position().x() - area.left()) / (area.width() / static_cast<double>(n)));
    hoverBar(std::clamp(i, 0, static_cast<int>(n - 1)));
}

void MonthlySalesBarChart::leaveEvent(QEvent* event)
{
    hoverBar(std::nullopt);
    QWidget::leaveEvent(event);
}

void MonthlySalesBarChart::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plot();
    const ChartScale& scale = m_model.scale;
    chart::paintValueAxis(painter, area, scale, theme);
    const double t
        = m_animation.state() == QAbstractAnimation::Running ? m_animation.currentValue().toDouble() : 1;
    for (qsizetype i = 0; i < m_buckets.size(); ++i) {
        const double x = xOf(static_cast<int>(i));
        chart::paintBottomLabel(painter, area, x, dashboardMonthLabel(m_buckets.at(i).key), theme,
            area.width() / static_cast<double>(m_buckets.size()) - 2);
        const double value = m_fromBars.value(i) + (m_model.bars[i] - m_fromBars.value(i)) * t;
        if (value <= 0) {
            continue;
        }
        const double top = chart::yOf(std::min(value, scale.top), scale, area);
        const QRectF bar(x - kBarWidth / 2, top, kBarWidth, area.bottom() - top);
        QPainterPath path;
        const double radius = std::min(4.0, bar.height());
        // Rounded top corners, square foot.
        path.addRoundedRect(bar, radius, radius);
        path.addRect(bar.adjusted(0, bar.height() / 2, 0, 0));
        path.setFillRule(Qt::WindingFill);
        QColor fill = theme.scheme.primary;
        if (m_hovered && *m_hovered != i) {
            fill = withOpacity(fill, 0.7);
        }
        painter.fillPath(path.simplified(), fill);
    }
    if (m_hovered && *m_hovered < m_buckets.size()) {
        const int i = *m_hovered;
        const double top = chart::yOf(std::clamp(m_model.bars[i], 0.0, scale.top), scale, area);
        chart::paintTooltip(painter, QPointF(xOf(i), top), tooltipText(), QRectF(rect()), theme);
    }
}

} // namespace zavod
