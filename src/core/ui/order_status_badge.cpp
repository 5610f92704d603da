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
} // namespace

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

QFont OrderStatusBadge::labelFont() const
{
    return activeTheme().font(metricsFor(m_compact).text, QFont::Bold);
}

QSize OrderStatusBadge::sizeHint() const
{
    const BadgeMetrics m = metricsFor(m_compact);
    const QFontMetrics fm(labelFont());
    const int lead = m_glyph ? m.icon + kIconGap : 0;
    return {2 * m.padH + lead + fm.horizontalAdvance(m_label), 2 * m.padV + qMax(fm.height(), m.icon)};
}

QColor OrderStatusBadge::fillColor() const
{
    return blendOver(m_color, kFillOpacity, activeTheme().scheme.surface);
}

QColor OrderStatusBadge::textColor() const
{
    return readableInk(m_color, fillColor());
}

void OrderStatusBadge::paintEvent(QPaintEvent*)
{
    const BadgeMetrics m = metricsFor(m_compact);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = qMin<qreal>(20.0, pill.height() / 2.0);
    painter.setPen(QPen(withOpacity(m_color, kBorderOpacity), 1.0));
    painter.setBrush(withOpacity(m_color, kFillOpacity));
    painter.drawRoundedRect(pill, radius, radius);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect inner = rect().adjusted(m.padH, m.padV, -m.padH, -m.padV);
    if (m_glyph) {
        const int x = rtl ? inner.right() - m.icon + 1 : inner.left();
        paintGlyph(painter, QRect(x, inner.top() + (inner.height() - m.icon) / 2, m.icon, m.icon), *m_glyph,
            textColor());
        inner.adjust(rtl ? 0 : m.icon + kIconGap, 0, rtl ? -(m.icon + kIconGap) : 0, 0);
    }
    painter.setFont(labelFont());
    painter.setPen(textColor());
    painter.drawText(inner, int(Qt::AlignCenter), m_label);
}

} // namespace zavod
