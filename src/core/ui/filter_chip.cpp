/*
 * Paints a checkable chip by hand: a rounded box, a check or plus glyph, and the label. `sizeHint`
 * and `paintEvent` share the same constants and `chipFont`, so the space reserved matches what is
 * drawn; a change to one needs the other.
 */
#include "core/ui/filter_chip.h"

#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QPainter>

namespace zavod {

namespace {
constexpr int kHeight = 32;
constexpr int kPadding = 12;
constexpr int kCheckSize = 16;
constexpr int kCheckGap = 6;

QFont chipFont()
{
    return activeTheme().font(13, QFont::Medium);
}
} // namespace

FilterChip::FilterChip(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the hover tint in `paintEvent`
    // relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FilterChip::sizeHint() const
{
    const int textWidth = QFontMetrics(chipFont()).horizontalAdvance(text());
    // A label 50 wide gives 24 + 16 + 6 + 50 = 96.
    return {2 * kPadding + kCheckSize + kCheckGap + textWidth, kHeight};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
    // widget.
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
    // QRect::right() is one less than the true edge, hence the + 1: in a chip 96 wide, `inner`
    // ends at 83 and the glyph spans 68 to 84, leaving the padding of 12.
    const QRectF check(rtl ? inner.right() + 1 - kCheckSize : inner.left(), (height() - kCheckSize) / 2.0,
        kCheckSize, kCheckSize);
    paintGlyph(painter, check, isChecked() ? IconGlyph::check : IconGlyph::add, ink);
    painter.setPen(ink);
    painter.setFont(chipFont());
    const QRect textBox = rtl ? inner.adjusted(0, 0, -(kCheckSize + kCheckGap), 0)
                              : inner.adjusted(kCheckSize + kCheckGap, 0, 0, 0);
    painter.drawText(textBox, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), text());
}

} // namespace zavod
