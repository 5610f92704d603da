#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One payment of a sale (a row of sale_payments). A cash amount is what was tendered, the change
// is on the sale.
struct SalePayment {
    QString id;
    QString saleId; // set by the repository at insert
    QString method; // "cash", "card", "credit" or "other"; the table refuses any other
    qint64 amount = 0; // minor units
    std::optional<QString> reference; // card receipt number or another reference
    QDateTime createdAt; // UTC

    bool operator==(const SalePayment&) const = default;

    bool isCredit() const { return method == QStringLiteral("credit"); }

    // The indexes of the six columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, saleId, method, amount, reference, createdAt;
    };

    // Every column under its name; the time as stored UTC text.
    QVariantMap toRow() const;
    // The amount takes the integer part of any stored number. Throws std::invalid_argument for a
    // required NULL or an unreadable time.
    static SalePayment fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
