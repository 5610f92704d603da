/*
 * Paints a checkable tab button by hand and keeps its size the same in every state. The checked
 * state comes from QAbstractButton and the hover state from m_hovered, which the enter and leave
 * events set before asking for a repaint; paintEvent() reads both, along with the focus, to choose
 * fill and ink. sizeHint() and paintEvent() rely on the same padding, icon and gap constants, so a
 * change of layout must be made in both.
 */
#include "inventory/ui/inventory_tab_button.h"

#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

namespace {

constexpr int kIconSize = 18;
constexpr int kGap = 8;
constexpr int kPaddingH = 14;
constexpr int kHeight = 38;
constexpr qreal kHoverOpacity = 0.08;

} // namespace

InventoryTabButton::InventoryTabButton(IconGlyph glyph, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont InventoryTabButton::labelFont() const
{
    return activeTheme().font(14, isChecked() ? QFont::DemiBold : QFont::Medium);
}

QSize InventoryTabButton::sizeHint() const
{
    // Measured in the heavier font of a checked tab whatever the state, so that selecting a tab
    // does not widen it and push its neighbours along. A label 60 px wide gives 2 * 14 + 18 + 8 +
    // 60 = 114 px.
    const QFontMetrics metrics(activeTheme().font(14, QFont::DemiBold));
    return {2 * kPaddingH + kIconSize + kGap + metrics.horizontalAdvance(text()), kHeight};
}

void InventoryTabButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& scheme = activeTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height, 19 for 38 px, rounds the ends fully.
    const qreal radius = height() / 2.0;
    QColor ink = scheme.onSurfaceVariant;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawRoundedRect(box, radius, radius);
        ink = scheme.onPrimary;
    } else if (m_hovered || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(scheme.primary, kHoverOpacity));
        painter.drawRoundedRect(box, radius, radius);
    }
    // The layout is mirrored by hand. At 114 px wide, left to right puts the icon at 14 and the
    // text from 40 to 100; right to left puts the icon at 82 and the text from 14 to 74, with the
    // same 8 px gap.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int iconTop = (height() - kIconSize) / 2;
    const QRectF icon(rtl ? width() - kPaddingH - kIconSize : kPaddingH, iconTop, kIconSize, kIconSize);
    paintGlyph(painter, icon, m_glyph, ink);
    const QRect textBox = rtl
        ? QRect(kPaddingH, 0, width() - 2 * kPaddingH - kIconSize - kGap, height())
        : QRect(kPaddingH + kIconSize + kGap, 0, width() - 2 * kPaddingH - kIconSize - kGap, height());
    painter.setPen(ink);
    painter.setFont(labelFont());
    const Qt::Alignment alignment = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(textBox, static_cast<int>(alignment), text());
}

void InventoryTabButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InventoryTabButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace zavod
