#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// The values `SaleReturn::copyWith` replaces; a field left empty keeps the return's own.
struct SaleReturnChanges {
    std::optional<QString> returnNo{};
    std::optional<qint64> subtotal{};
    std::optional<qint64> taxAmount{};
};

// Goods taken back against one stored sale (a row of returns). Amounts are minor units; tax is
// always 0 once stored, so subtotal = total = the sum of the items' refunds. Only
// `ReturnRepository::createReturn` writes them.
struct SaleReturn {
    QString id;
    QString returnNo; // "RET-<yyyyMMdd>-<n>", given at insert; "" before
    QString saleId;
    std::optional<QString> customerId; // the sale's customer
    QString userId; // who took the goods back
    std::optional<QString> shiftId; // that user's open shift then
    QString refundMethod = QStringLiteral("cash"); // "cash" or "credit"
    qint64 subtotal = 0;
    qint64 taxAmount = 0;
    qint64 total = 0; // refunded
    std::optional<QString> reason;
    QDateTime createdAt; // UTC

    bool operator==(const SaleReturn&) const = default;

    SaleReturn copyWith(const SaleReturnChanges& changes) const;

    // The indexes of the twelve columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, returnNo, saleId, customerId, userId, shiftId, refundMethod, subtotal, taxAmount, total,
            reason, createdAt;
    };

    // Every column under its name; the time as stored UTC text.
    QVariantMap toRow() const;
    // Amounts take the integer part of any stored number. Throws std::invalid_argument for a
    // required NULL or an unreadable time.
    static SaleReturn fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
