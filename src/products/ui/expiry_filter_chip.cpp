/*
 * Draws a checkable chip by hand, with an icon, a label and an optional count. The drawn string is
 * kept as the button's text(), which both sizeHint() and paintEvent() read, so setCount() has to
 * refresh it.
 */
#include "products/ui/expiry_filter_chip.h"

#include "core/formatting.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 10;
constexpr int kIconSize = 16;
constexpr int kIconGap = 6;
constexpr int kHeight = 32;

IconGlyph glyphFor(ExpiryFilter filter)
{
    switch (filter) {
    case ExpiryFilter::expired:
        return IconGlyph::warning;
    case ExpiryFilter::expiringSoon:
        return IconGlyph::clock;
    case ExpiryFilter::all:
        break;
    }
    return IconGlyph::calendar;
}

// Shared by measuring and painting; with different fonts the text could outgrow the chip.
QFont chipFont()
{
    return activeTheme().font(13, QFont::Medium);
}

} // namespace

ExpiryFilterChip::ExpiryFilterChip(ExpiryFilter filter, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_filter(filter)
    , m_label(text)
    , m_iconColor(activeTheme().scheme.onSurfaceVariant)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Repaints the chip when the pointer enters or leaves, which the underMouse() check in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setText(shownText());
}

void ExpiryFilterChip::setCount(std::optional<int> count)
{
    m_count = count;
    setText(shownText());
    // The count changes the width of the text, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void ExpiryFilterChip::setIconColor(const QColor& color)
{
    m_iconColor = color;
    update();
}

QString ExpiryFilterChip::shownText() const
{
    if (m_count && *m_count != 0) {
        return m_label + u" ("_s + formatInteger(*m_count) + u')';
    }
    return m_label;
}

QSize ExpiryFilterChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // Everything but the text takes 10 * 2 + 16 + 6 = 42 pixels.
    return {kPadding * 2 + kIconSize + kIconGap + metrics.horizontalAdvance(text()), kHeight};
}

void ExpiryFilterChip::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 pixel outline falls on whole pixels and isn't cut off
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme.surfaces.chipRadius + 2;
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.secondaryContainer);
    } else {
        painter.setPen(QPen(theme.fixed.fieldBorder, 1.0));
        painter.setBrush(underMouse() ? withOpacity(theme.scheme.onSurface, 0.04) : QColor(Qt::transparent));
    }
    painter.drawRoundedRect(box, radius, radius);
    const QColor ink = isChecked() ? theme.scheme.onSecondaryContainer : theme.scheme.onSurfaceVariant;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    // QRect::right() is the last pixel inside, hence the + 1. In a chip 100 wide, right() is 89
    // and the right-to-left icon covers 74 to 90; left to right it starts at 10.
    const QRectF icon(rtl ? inner.right() + 1 - kIconSize : inner.left(), (height() - kIconSize) / 2.0,
        kIconSize, kIconSize);
    paintGlyph(painter, icon, glyphFor(m_filter), m_iconColor);
    painter.setPen(ink);
    painter.setFont(chipFont());
    // Leaves out the 22 pixels of icon and gap on the side where the icon sits.
    const QRect textBox = rtl ? inner.adjusted(0, 0, -(kIconSize + kIconGap), 0)
                              : inner.adjusted(kIconSize + kIconGap, 0, 0, 0);
    painter.drawText(textBox, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), text());
}

} // namespace zavod
