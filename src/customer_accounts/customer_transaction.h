#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// What a caller books on a customer's account. The amount is signed minor units: above 0 the
// customer owes more. type is one of "credit_sale", "payment", "adjustment", "return_credit";
// the table refuses any other.
struct CustomerTransactionDraft {
    QString customerId;
    qint64 amount = 0;
    QString type;
    std::optional<QString> notes{};
    std::optional<QString> referenceType{}; // "sale" or "return" for an entry from a document
    std::optional<QString> referenceId{};
};

// One entry of a customer's account (a row of customer_transactions), never changed once written.
// balanceAfter is the customer's credit balance right after this entry.
struct CustomerTransaction {
    QString id;
    QString customerId;
    QString type;
    qint64 amount = 0;
    qint64 balanceAfter = 0;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    std::optional<QString> notes;
    std::optional<QString> userId;
    QDateTime createdAt; // UTC

    bool operator==(const CustomerTransaction&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, customerId, type, amount, balanceAfter, referenceType, referenceId, notes, userId, createdAt;
    };

    // The ten columns; created_at as stored UTC text.
    QVariantMap toRow() const;
    static CustomerTransaction fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
