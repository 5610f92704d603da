/*
 * Turns a movement type into a pill's label and its text and fill colours. The label is fixed at
 * construction, while the colours are worked out on each call, so those taken from the theme
 * follow the theme active at that time.
 */
#include "inventory/ui/movement_type_chip.h"

#include "core/ui/theme.h"
#include "inventory/inventory_text.h"

namespace zavod {

namespace {

const QColor kIncomingText(0x2E, 0x7D, 0x32);
const QColor kIncomingFill(0xE8, 0xF5, 0xE9);
const QColor kOutgoingText(0xC6, 0x28, 0x28);
const QColor kOutgoingFill(0xFF, 0xEB, 0xEE);

} // namespace

// The base is constructed before m_type, so the label must come from the parameter.
MovementTypeChip::MovementTypeChip(const QString& type, QWidget* parent)
    : PillLabel(movementTypeLabel(type), parent)
    , m_type(type)
{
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
    // Neutral types end here, as would a tone outside the enum.
    return {scheme.onSurfaceVariant, scheme.surfaceContainerHighest};
}

} // namespace zavod
