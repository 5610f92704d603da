#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// The values `Customer::copyWith` replaces; a field left empty keeps the customer's own.
struct CustomerChanges {
    std::optional<QString> name{};
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> address{};
    std::optional<qint64> creditLimit{};
    std::optional<QString> notes{};
    std::optional<QDateTime> updatedAt{};
};

// One customer of the shop (a row of customers). creditBalance is what the customer owes in minor
// units (below 0: the shop owes the customer); it and loyaltyPoints change only through the
// repository's account and loyalty operations. The stored phone key is not part of the record.
struct Customer {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    qint64 creditBalance = 0;
    qint64 creditLimit = 0;
    qint64 loyaltyPoints = 0;
    std::optional<QString> notes;
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    // id, creditBalance, loyaltyPoints, isActive and createdAt are always kept.
    Customer copyWith(const CustomerChanges& changes) const;

    bool operator==(const Customer&) const = default;

    // The indexes of the twelve columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, name, phone, email, address, creditBalance, creditLimit, loyaltyPoints, notes, isActive,
            createdAt, updatedAt;
    };

    // The twelve columns under their names (not phone_key); times as stored UTC text, is_active 1 or 0.
    QVariantMap toRow() const;
    // The numbers truncated to whole numbers; only a stored 0 means inactive. Throws
    // std::invalid_argument for a required NULL or a time that is not stored text.
    static Customer fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
