/*
 * Text and number helpers for the inventory screen. They keep no state: a result follows from the
 * arguments and the current translations. Stock quantities are written in one place,
 * `stockWithUnit`, which the details line also uses, so both show a quantity alike.
 */
#include "inventory/inventory_text.h"

#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "inventory/stock_item.h"
#include "products/product_units.h"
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
    // Tested before the key is built, so that an unknown type does not end up as a translation key
    // without a text.
    if (!movementTypes().contains(type)) {
        return type;
    }
    return trKey(u"inventory.movementType."_s + type);
}

MovementTone movementTypeTone(const QString& type)
{
    if (type == u"purchase"_s || type == u"in"_s || type == u"return"_s) {
        return MovementTone::incoming;
    }
    if (type == u"sale"_s || type == u"out"_s || type == u"damage"_s) {
        return MovementTone::outgoing;
    }
    return type == u"transfer"_s ? MovementTone::moving : MovementTone::neutral;
}

QString stockItemDetails(const StockItem& item, const QString& stockLabelKey)
{
    const QString barcode
        = item.barcode && !item.barcode->isEmpty() ? *item.barcode : trKey(u"inventory.common.noBarcode"_s);
    return barcode + u" \u00B7 "_s + trKey(stockLabelKey) + u' ' + stockWithUnit(item);
}

QString movementProductLabel(const StockMovement& movement, const QHash<QString, QString>& names)
{
    return joinVariantName(names.value(movement.productId, u"…"_s), movement.variantName);
}

std::optional<double> lowStockShortfall(const StockItem& item)
{
    constexpr double kScale = 1e9;
    // Level 0.3 minus stock 0.1 is 0.19999999999999998 in binary; scaled, rounded and scaled back
    // it is 0.2. A gap under half of 1e-9 becomes 0 and counts as none.
    const double missing = std::round((item.lowStockThreshold - item.stockQty) * kScale) / kScale;
    return missing > 0 ? std::optional(missing) : std::nullopt;
}

QString stockWithUnit(const StockItem& item)
{
    return ltrIsolate(plainQtyText(item.stockQty)) + u' ' + unitLabel(item.unit);
}

} // namespace zavod
