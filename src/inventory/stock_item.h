#pragma once

#include "data/row.h"

#include <QString>

#include <optional>

namespace zavod {

// One row of the stock_items view: a product without variants, or one variant of a product
// with variants. The unit of the manual stock actions and of the low-stock lists.
struct StockItem {
    QString productId;
    std::optional<QString> variantId;
    QString productName;
    std::optional<QString> variantName;
    std::optional<QString> barcode;
    qint64 salePrice = 0; // minor units
    double stockQty = 0;
    double lowStockThreshold = 0;
    QString unit = QStringLiteral("pcs");
    bool isActive = true;

    bool operator==(const StockItem&) const = default;

    // "Cola", or "Coffee — Large" for a variant.
    QString displayName() const;
    // The identity of the item: the product id, or "<product id>|<variant id>" for a variant.
    QString key() const;

    // The indexes of the ten columns read here; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int productId, variantId, productName, variantName, barcode, salePrice, stockQty, lowStockThreshold,
            unit, isActive;
    };

    // NULL price, stock and threshold read as 0, a NULL unit as "pcs", a NULL flag as active.
    // Throws std::invalid_argument for a NULL product id.
    static StockItem fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
