#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One supplier of the shop (a row of suppliers). balance is what the shop owes it in minor
// units and changes only through `SupplierRepository::addTransaction`. Suppliers are never
// deleted; a deactivated one keeps its balance and entries.
struct Supplier {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> address;
    qint64 balance = 0;
    std::optional<QString> notes;
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const Supplier&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, name, phone, email, address, balance, notes, isActive, createdAt, updatedAt;
    };

    // The ten columns; is_active 1 or 0, times as stored UTC text.
    QVariantMap toRow() const;
    // balance takes the integer part of any stored number; only a stored 0 means inactive.
    static Supplier fromRow(const Row& row, const Columns& columns);
};

// One entry of a supplier's account (a row of supplier_transactions), never changed once written.
// amount is signed (above 0 the shop owes more); balanceAfter is the supplier's balance right after
// it. type is "purchase_credit", "payment" or "adjustment"; an entry of a purchase refers to it
// with referenceType "purchase".
struct SupplierTransaction {
    QString id;
    QString supplierId;
    QString type;
    qint64 amount = 0;
    qint64 balanceAfter = 0;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    std::optional<QString> notes;
    std::optional<QString> userId; // none when nobody was signed in
    QDateTime createdAt; // UTC

    bool operator==(const SupplierTransaction&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, supplierId, type, amount, balanceAfter, referenceType, referenceId, notes, userId, createdAt;
    };

    QVariantMap toRow() const;
    static SupplierTransaction fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
