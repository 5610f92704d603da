/*
 * Draws one entry of the side navigation, either as an icon with its label or, when compact, as
 * the icon alone. Selection and compactness are set at construction and decide the height, the
 * size hints and the path through paintEvent. Painting goes from back to front: selected gradient,
 * start-edge bar, state fill, icon, label.
 */
#include "navigation/ui/side_nav_tile.h"

#include "core/translations.h"
#include "core/ui/accent_gradient_fill.h"
#include "core/ui/icons.h"
#include "navigation/ui/side_nav_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace zavod {

SideNavTile::SideNavTile(NavItem item, bool selected, bool compact, QWidget* parent)
    : SideNavPressable(parent)
    , m_item(std::move(item))
    , m_selected(selected)
    , m_compact(compact)
{
    // Reads the member, since the parameter has already been moved from.
    setText(trKey(m_item.labelKey));
    setAccessibleName(text());
    // The compact tile paints no label, so the tool tip has to name the entry.
    if (m_compact) {
        setToolTip(text());
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_compact ? kCompactHeight : kHeight);
}

QSize SideNavTile::sizeHint() const
{
    if (m_compact) {
        return {kCompactHeight, kCompactHeight};
    }
    // Reserves a flat 120 px for the label instead of measuring it; the expanding policy lets the
    // tile grow, and a longer label is cut when painted.
    return {kStartPadding + kIconSize + kIconGap + 120 + kEndPadding, kHeight};
}

QSize SideNavTile::minimumSizeHint() const
{
    const int icon = m_compact ? kCompactIconSize : kIconSize;
    // Far narrower than the size hint, so the tile can shrink to its icon's width without forcing
    // the panel wider.
    return {icon, m_compact ? kCompactHeight : kHeight};
}

void SideNavTile::paintEvent(QPaintEvent*)
{
    const SideNavTheme& theme = sideNavTheme(activeTheme());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    QColor iconColor = theme.palette.muted;
    QColor labelColor = theme.palette.text;
    if (m_selected) {
        // Left to right in both reading directions, like the brand buttons.
        painter.setPen(Qt::NoPen);
        painter.setBrush(AccentGradientFill::gradient(box));
        painter.drawPath(shape);
        iconColor = labelColor = theme.selectedTileContent;
        // The bar marks the edge where reading starts: right in a right-to-left layout, left
        // otherwise.
        const qreal barX = rtl ? box.right() - kBarWidth : box.left();
        painter.setBrush(theme.selectedTileContent);
        painter.drawRoundedRect(QRectF(barX, kBarInset, kBarWidth, box.height() - 2 * kBarInset), 2, 2);
    }
    // Painted over the gradient so that a selected tile still reacts to pointer and keyboard, and
    // before the icon and label so that it does not tint them.
    paintStateFill(painter, shape, theme);

    if (m_compact) {
        paintGlyph(painter, centredSquare(box, kCompactIconSize), m_item.icon, iconColor);
        return;
    }
    const qreal iconX = rtl ? box.right() - kStartPadding - kIconSize : box.left() + kStartPadding;
    const QRectF icon(iconX, (box.height() - kIconSize) / 2.0, kIconSize, kIconSize);
    paintGlyph(painter, icon, m_item.icon, iconColor);

    const int textStart = kStartPadding + kIconSize + kIconGap;
    // Both directions give the same width; only the side kept free for the icon changes.
    const QRect textRect = rtl ? QRect(kEndPadding, 0, width() - textStart - kEndPadding, height())
                               : QRect(textStart, 0, width() - textStart - kEndPadding, height());
    // A tile squeezed close to its minimum width has no room left for text and shows just the
    // icon.
    if (textRect.width() <= 0) {
        return;
    }
    const QFont font = theme.theme.font(kLabelSize, m_selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(labelColor);
    // Measured with the font it is drawn in, as the heavier weight of a selected tile can need an
    // earlier cut.
    const QString label = QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, label);
}

} // namespace zavod
