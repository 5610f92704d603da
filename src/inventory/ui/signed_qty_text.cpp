#include "inventory/ui/signed_qty_text.h"

#include "core/ui/theme.h"
#include "inventory/stock_form_rules.h"

namespace zavod {

namespace {

const QColor kPositive(0x2E, 0x7D, 0x32);

} // namespace

SignedQtyText::SignedQtyText(double value, QWidget* parent)
    : QLabel(parent)
{
    setFont(activeTheme().font(activeTheme().dataTable.cellTextSize, QFont::Bold));
    setValue(value);
}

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
    m_value = value;
    setText(signedQuantityText(value));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colorFor(value));
    setPalette(colours);
}

} // namespace zavod
