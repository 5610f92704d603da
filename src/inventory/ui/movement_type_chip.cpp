#include "inventory/ui/movement_type_chip.h"

#include "core/ui/theme.h"
#include "inventory/inventory_text.h"

#include <QPainter>

namespace zavod {

namespace {

const QColor kIncomingText(0x2E, 0x7D, 0x32);
const QColor kIncomingFill(0xE8, 0xF5, 0xE9);
const QColor kOutgoingText(0xC6, 0x28, 0x28);
const QColor kOutgoingFill(0xFF, 0xEB, 0xEE);

} // namespace

MovementTypeChip::MovementTypeChip(const QString& type, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
    , m_label(movementTypeLabel(type))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label);
}

MovementTypeChip::Colors MovementTypeChip::colorsFor(const QString& type)
{
    const ColorScheme& scheme = activeTheme().scheme;
    switch (movementTypeTone(type)) {
    case MovementTone::incoming:
        return {kIncomingText, kIncomingFill};
    case MovementTone::outgoing:
        return {kOutgoingText, kOutgoingFill};
    case MovementTone::moving:
        return {scheme.onPrimary, scheme.primary};
    case MovementTone::neutral:
        break;
    }
    return {scheme.onSurfaceVariant, scheme.surfaceContainerHighest};
}

QFont MovementTypeChip::labelFont() const
{
    return activeTheme().font(activeTheme().surfaces.chipTextSize, QFont::Bold);
}

QSize MovementTypeChip::sizeHint() const
{
    const SurfaceStyle& surfaces = activeTheme().surfaces;
    const QFontMetrics metrics(labelFont());
    return {2 * surfaces.chipPaddingHorizontal + metrics.horizontalAdvance(m_label),
        2 * surfaces.chipPaddingVertical + metrics.height()};
}

void MovementTypeChip::paintEvent(QPaintEvent*)
{
    const Colors tint = colors();
    const qreal radius = activeTheme().surfaces.chipRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = sizeHint().boundedTo(this->size());
    QRect box(QPoint(0, (height() - size.height()) / 2), size);
    if (layoutDirection() == Qt::RightToLeft) {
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
