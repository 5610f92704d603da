#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// The shortest decimal text that reads back as the same number, always with a fraction: 3 gives
// "3.0", minus two and a half "-2.5". Used where stock quantities are spelt out in messages.
QString decimalText(double value);

// The stored movement types, in the order they are listed everywhere.
const QStringList& movementTypes();

// One row of the stock journal stock_movements: a signed change of a product's or a variant's
// stock and the stock it left.
struct StockMovement {
    QString id;
    QString productId; // also for a variant movement
    QString type; // one of `movementTypes()`
    double qty = 0; // positive adds stock
    double stockAfter = 0; // of the changed product, or of the changed variant
    std::optional<QString> reason;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    std::optional<QString> userId;
    QDateTime createdAt; // UTC
    std::optional<QString> variantId;
    std::optional<QString> variantName; // not a column: filled by the journal list

    bool operator==(const StockMovement&) const = default;

    // The indexes of the eleven columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, productId, type, qty, stockAfter, reason, referenceType, referenceId, userId, createdAt,
            variantId;
    };

    // The eleven columns under their names, created_at as stored UTC text; never the variant name.
    QVariantMap toRow() const;
    static StockMovement fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
