/*
 * Draws a quantity as signed text whose colour follows its sign, with setValue() keeping number,
 * text and colour in step.
 */
#include "inventory/ui/signed_qty_text.h"

#include "core/ui/theme.h"
#include "inventory/stock_form_rules.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kPositive(0x2E, 0x7D, 0x32);

} // namespace

SignedQtyText::SignedQtyText(double value, QWidget* parent)
    : QLabel(parent)
{
    setFont(activeTheme().font(activeTheme().dataTable.cellTextSize, QFont::Bold));
    setValue(value);
}

// Zero falls out of the switch to the muted colour. The green is fixed, while the other two come
// from the active theme.
QColor SignedQtyText::colorFor(double value)
{
    switch (quantitySign(value)) {
    case QuantitySign::positive:
        return kPositive;
    case QuantitySign::negative:
        return activeTheme().scheme.error;
    case QuantitySign::zero:
        break;
    }
    return activeTheme().scheme.onSurfaceVariant;
}

void SignedQtyText::setValue(double value)
{
    // Stored first, because color() below reads m_value.
    m_value = value;
    setText(signedQuantityText(value));
    // A style sheet, as the table's own colour would win over the palette.
    setStyleSheet(u"color: %1; background: transparent;"_s.arg(color().name()));
}

} // namespace zavod
