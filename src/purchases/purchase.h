#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// How much of a purchase is paid: paid once paidAmount reaches the total (a total of 0 is paid),
// partial while some but not all is paid, else unpaid.
enum class PurchasePaymentState { paid, partial, unpaid };

// The values `Purchase::copyWith` replaces; a field left empty keeps the purchase's own.
struct PurchaseChanges {
    std::optional<QString> purchaseNo{};
    std::optional<qint64> taxAmount{};
    std::optional<qint64> total{};
};

// Goods received from a supplier, or bought for cash from nobody in particular (supplierId none:
// a walk-in purchase, which never has supplier entries). Amounts are minor units; total =
// subtotal − discountAmount, never below 0, and paidAmount never exceeds it. Status "received"
// or "cancelled"; a cancelled purchase is final. Only `PurchaseRepository` writes them.
struct Purchase {
    QString id;
    QString purchaseNo; // "" in a purchase that is still to be written
    std::optional<QString> supplierId;
    QString userId;
    QString status = QStringLiteral("received");
    std::optional<QString> invoiceRef;
    qint64 subtotal = 0;
    qint64 discountAmount = 0;
    qint64 taxAmount = 0; // always 0 once stored
    qint64 total = 0;
    qint64 paidAmount = 0;
    std::optional<QString> paymentMethod; // cash, card, credit, other; none when nothing was paid
    std::optional<QString> notes;
    QDateTime receivedAt; // UTC
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const Purchase&) const = default;

    Purchase copyWith(const PurchaseChanges& changes) const;
    PurchasePaymentState paymentState() const;
    // What is still owed on this purchase: total − paidAmount, 0 when that is negative.
    qint64 remainingBalance() const;

    // The indexes of the sixteen columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, purchaseNo, supplierId, userId, status, invoiceRef, subtotal, discountAmount, taxAmount,
            total, paidAmount, paymentMethod, notes, receivedAt, createdAt, updatedAt;
    };

    // The sixteen columns under their names; times as stored UTC text.
    QVariantMap toRow() const;
    // Amounts take the integer part of any stored number. Throws std::invalid_argument for a
    // required NULL or an unreadable time.
    static Purchase fromRow(const Row& row, const Columns& columns);
};

// One line of a purchase (a row of purchase_items): qty units of a product, or of one of its
// variants, at unitCost each; lineTotal = unitCost × qty rounded half away from zero.
struct PurchaseItem {
    QString id;
    QString purchaseId;
    QString productId;
    double qty = 0;
    qint64 unitCost = 0;
    qint64 lineTotal = 0;
    QDateTime createdAt; // UTC
    std::optional<QString> variantId;
    std::optional<QString> variantName; // the variant's name when the purchase was recorded

    bool operator==(const PurchaseItem&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, purchaseId, productId, qty, unitCost, lineTotal, createdAt, variantId, variantName;
    };

    // The nine columns, the variant ones as NULL when none.
    QVariantMap toRow() const;
    static PurchaseItem fromRow(const Row& row, const Columns& columns);
};

// The name a purchase line is shown by: its product's name from `productNames` (product id →
// name), or "purchases.productFallback" with the product id when the product is not there, joined
// with the line's variant name (`joinVariantName`).
QString purchaseLineLabel(const PurchaseItem& line, const QHash<QString, QString>& productNames);

} // namespace zavod
