#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One returned line of a return (a row of return_items), against one sale line.
struct SaleReturnItem {
    QString id;
    QString returnId; // set by the repository at insert
    QString saleItemId;
    QString productId; // the sale line's product
    double qty = 0.0; // taken back
    qint64 unitPrice = 0; // the sale line's unit price, add-ons included
    qint64 lineTotal = 0; // refunded for this line, minor units
    bool restock = true; // the quantity went back into stock
    QDateTime createdAt; // UTC
    std::optional<QString> variantId;

    bool operator==(const SaleReturnItem&) const = default;

    // The indexes of the ten columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, returnId, saleItemId, productId, qty, unitPrice, lineTotal, restock, createdAt, variantId;
    };

    // Every column under its name; restock as 1 or 0, the time as stored UTC text.
    QVariantMap toRow() const;
    // Restock is on for any stored value but 0. Throws std::invalid_argument for a required NULL or
    // an unreadable time.
    static SaleReturnItem fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
