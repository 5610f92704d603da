#include "core/ui/order_status_badge.h"

#include "core/color_contrast.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

namespace {
constexpr qreal kFillOpacity = 0.12;
constexpr qreal kBorderOpacity = 0.45;
constexpr int kIconGap = 4;

struct BadgeMetrics {
    int padH;
    int padV;
    int icon;
    int text;
};

BadgeMetrics metricsFor(bool compact)
{
    return compact ? BadgeMetrics{7, 2, 12, 11} : BadgeMetrics{9, 4, 14, 12};
}

QFont badgeFont(bool compact)
{
    return activeTheme().font(metricsFor(compact).text, QFont::Bold);
}
} // namespace

QSize statusBadgeSize(const QString& label, std::optional<IconGlyph> glyph, bool compact)
{
    const BadgeMetrics m = metricsFor(compact);
    const QFontMetrics fm(badgeFont(compact));
    const int lead = glyph ? m.icon + kIconGap : 0;
    return {2 * m.padH + lead + fm.horizontalAdvance(label), 2 * m.padV + qMax(fm.height(), m.icon)};
}

QColor statusBadgeFill(const QColor& color)
{
    return blendOver(color, kFillOpacity, activeTheme().scheme.surface);
}

QColor statusBadgeInk(const QColor& color)
{
    return readableInk(color, statusBadgeFill(color));
}

void paintStatusBadge(QPainter& painter, const QRect& box, const QString& label, const QColor& color,
    std::optional<IconGlyph> glyph, bool compact, Qt::LayoutDirection direction)
{
    const BadgeMetrics m = metricsFor(compact);
    const QColor ink = statusBadgeInk(color);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin<qreal>(20.0, pill.height() / 2.0);
    painter.setPen(QPen(withOpacity(color, kBorderOpacity), 1.0));
    painter.setBrush(withOpacity(color, kFillOpacity));
    painter.drawRoundedRect(pill, radius, radius);

    const bool rtl = direction == Qt::RightToLeft;
    QRect inner = box.adjusted(m.padH, m.padV, -m.padH, -m.padV);
    if (glyph) {
        const int x = rtl ? inner.right() - m.icon + 1 : inner.left();
        paintGlyph(
            painter, QRect(x, inner.top() + (inner.height() - m.icon) / 2, m.icon, m.icon), *glyph, ink);
        inner.adjust(rtl ? 0 : m.icon + kIconGap, 0, rtl ? -(m.icon + kIconGap) : 0, 0);
    }
    painter.setFont(badgeFont(compact));
    painter.setPen(ink);
    painter.drawText(inner, int(Qt::AlignCenter), label);
    painter.restore();
}

OrderStatusBadge::OrderStatusBadge(const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OrderStatusBadge::setLabel(const QString& label)
{
    m_label = label;
    updateGeometry();
    update();
}

void OrderStatusBadge::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void OrderStatusBadge::setGlyph(std::optional<IconGlyph> glyph)
{
    m_glyph = glyph;
    updateGeometry();
    update();
}

void OrderStatusBadge::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

QSize OrderStatusBadge::sizeHint() const
{
    return statusBadgeSize(m_label, m_glyph, m_compact);
}

QColor OrderStatusBadge::fillColor() const
{
    return statusBadgeFill(m_color);
}

QColor OrderStatusBadge::textColor() const
{
    return statusBadgeInk(m_color);
}

void OrderStatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintStatusBadge(painter, rect(), m_label, m_color, m_glyph, m_compact, layoutDirection());
}

} // namespace zavod
