#include "inventory/inventory_text.h"

#include "core/translations.h"
#include "products/stock_movement.h"

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<double> parseQuantity(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value == 0.0 ? 0.0 : value; // "-0" is 0
}

QString movementTypeLabel(const QString& type)
{
    if (!movementTypes().contains(type)) {
        return type;
    }
    return trKey(u"inventory.movementType."_s + type);
}

QString movementProductLabel(const StockMovement& movement, const QHash<QString, QString>& names)
{
    QString label = names.value(movement.productId, u"…"_s);
    if (movement.variantName && !movement.variantName->isEmpty()) {
        label += u" — "_s + *movement.variantName;
    }
    return label;
}

} // namespace zavod
