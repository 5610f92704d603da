#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// The values `Sale::copyWith` replaces; a field left empty keeps the sale's own. orderType holds
// the new order type itself, which may be none.
struct SaleChanges {
    std::optional<QString> invoiceNo{};
    std::optional<qint64> taxAmount{};
    std::optional<qint64> total{};
    std::optional<qint64> paidAmount{};
    std::optional<std::optional<QString>> orderType{};
};

// One completed sale (a row of sales). Amounts are minor units: total = subtotal − discountAmount
// and paidAmount − changeAmount = total. Only `SaleRepository::createSale` writes new ones.
struct Sale {
    QString id;
    QString invoiceNo; // given at insert; "" in a sale that is still to be written
    std::optional<QString> customerId;
    QString userId; // the cashier
    std::optional<QString> shiftId;
    QString status = QStringLiteral("completed"); // completed, held, returned, partially_returned, cancelled
    qint64 subtotal = 0; // sum of the lines' gross amounts
    qint64 discountAmount = 0; // line discounts plus the applied sale discount
    qint64 taxAmount = 0;
    qint64 total = 0;
    qint64 paidAmount = 0; // every payment, credit included
    qint64 changeAmount = 0;
    std::optional<QString> notes;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC
    std::optional<QString> orderType; // "dine_in", "takeaway", "delivery"; none for retail sales

    bool operator==(const Sale&) const = default;

    Sale copyWith(const SaleChanges& changes) const;

    // The indexes of the sixteen columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, invoiceNo, customerId, userId, shiftId, status, subtotal, discountAmount, taxAmount, total,
            paidAmount, changeAmount, notes, createdAt, updatedAt, orderType;
    };

    // Every column under its name; times as stored UTC text.
    QVariantMap toRow() const;
    // Amounts take the integer part of any stored number. Throws std::invalid_argument for a
    // required NULL or an unreadable time.
    static Sale fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
