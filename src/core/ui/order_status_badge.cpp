/*
 * Draws a rounded label with an optional glyph, in colours derived from one base colour. The
 * static sizeFor() and paint() do the measuring and drawing, and the widget's sizeHint() and
 * paintEvent() pass their stored state to them, so a badge on a list row matches the widget. Both
 * rely on the same metrics for the compact and the normal form.
 */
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

QColor fillOf(const QColor& color)
{
    // The ink is chosen against this blend, while paint() fills with the translucent colour
    // itself, so the two match where the theme's surface lies underneath.
    return blendOver(color, kFillOpacity, activeTheme().scheme.surface);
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
    // The size does not depend on the colour, so a repaint is enough; the other setters also call
    // updateGeometry().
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
    return badgeFont(m_compact);
}

QSize OrderStatusBadge::sizeFor(const QString& label, bool withGlyph, bool compact)
{
    const BadgeMetrics m = metricsFor(compact);
    const QFontMetrics fm(badgeFont(compact));
    const int lead = withGlyph ? m.icon + kIconGap : 0;
    // A compact badge with a glyph needs 2 * 7 + 12 + 4 = 30 px plus the text's width, and is at
    // least 2 * 2 + 12 = 16 px high.
    return {2 * m.padH + lead + fm.horizontalAdvance(label), 2 * m.padV + qMax(fm.height(), m.icon)};
}

QSize OrderStatusBadge::sizeHint() const
{
    return sizeFor(m_label, m_glyph.has_value(), m_compact);
}

QColor OrderStatusBadge::fillColor() const
{
    return fillOf(m_color);
}

QColor OrderStatusBadge::textColor() const
{
    return readableInk(m_color, fillColor());
}

void OrderStatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_label, m_color, m_glyph, m_compact, layoutDirection() == Qt::RightToLeft);
}

void OrderStatusBadge::paint(QPainter& painter, const QRect& rect, const QString& label, const QColor& color,
    std::optional<IconGlyph> glyph, bool compact, bool rightToLeft)
{
    const BadgeMetrics m = metricsFor(compact);
    const QColor ink = readableInk(color, fillOf(color));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the whole 1 px border inside the rectangle and on the pixel
    // grid.
    const QRectF pill = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The ends are half circles up to a height of 40 px; above that the radius stays at 20.
    const qreal radius = qMin<qreal>(20.0, pill.height() / 2.0);
    painter.setPen(QPen(withOpacity(color, kBorderOpacity), 1.0));
    painter.setBrush(withOpacity(color, kFillOpacity));
    painter.drawRoundedRect(pill, radius, radius);

    QRect inner = rect.adjusted(m.padH, m.padV, -m.padH, -m.padV);
    if (glyph) {
        // QRect::right() is the last pixel inside, hence the + 1: with inner covering 10 to 59 and
        // an icon of 12, x is 48 and the icon covers 48 to 59.
        const int x = rightToLeft ? inner.right() - m.icon + 1 : inner.left();
        paintGlyph(
            painter, QRect(x, inner.top() + (inner.height() - m.icon) / 2, m.icon, m.icon), *glyph, ink);
        // The glyph and its gap are cut from the leading side only, so the label is centred in
        // what remains.
        inner.adjust(rightToLeft ? 0 : m.icon + kIconGap, 0, rightToLeft ? -(m.icon + kIconGap) : 0, 0);
    }
    painter.setFont(badgeFont(compact));
    painter.setPen(ink);
    painter.drawText(inner, int(Qt::AlignCenter), label);
    painter.restore();
}

} // namespace zavod
