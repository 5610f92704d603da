/*
 * Measures and paints a short text on a rounded, filled background. sizeHint() and paintEvent()
 * share labelFont(), so the measured width fits the drawn text, and both read the active theme at
 * each call instead of keeping its values.
 */
#include "core/ui/pill_label.h"

#include "core/ui/theme.h"

#include <QPainter>

#include <utility>

namespace zavod {

PillLabel::PillLabel(QString label, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

QFont PillLabel::labelFont() const
{
    return activeTheme().font(activeTheme().surfaces.chipTextSize, QFont::Bold);
}

QSize PillLabel::sizeHint() const
{
    const SurfaceStyle& surfaces = activeTheme().surfaces;
    const QFontMetrics metrics(labelFont());
    return {2 * surfaces.chipPaddingHorizontal + metrics.horizontalAdvance(m_label),
        2 * surfaces.chipPaddingVertical + metrics.height()};
}

void PillLabel::paintEvent(QPaintEvent*)
{
    const PillColors tint = pillColors();
    const qreal radius = activeTheme().surfaces.chipRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A layout or table cell may give the widget more room than the pill needs. The pill keeps its
    // natural size, shrinks only when the widget is smaller, and is centred vertically: 20 high in
    // a widget of 30, it starts at 5.
    const QSize size = sizeHint().boundedTo(this->size());
    QRect box(QPoint(0, (height() - size.height()) / 2), size);
    if (layoutDirection() == Qt::RightToLeft) {
        // QRect's right edge is left + width - 1, hence the - 1: in a widget 100 wide, a pill of
        // 40 covers 60 to 99.
        box.moveRight(width() - 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.fill);
    painter.drawRoundedRect(QRectF(box), radius, radius);
    painter.setPen(tint.text);
    painter.setFont(labelFont());
    painter.drawText(box, Qt::AlignCenter, m_label);
}

} // namespace zavod
