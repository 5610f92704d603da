#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One line of a purchase being entered; its identity is the pair (productId, variantId).
struct PurchaseLineDraft {
    QString productId;
    QString name; // the product's name when the line was added
    std::optional<QString> barcode; // the variant's barcode, else the product's
    QString unit; // the product's unit code
    std::optional<QString> variantId;
    std::optional<QString> variantName;
    double qty = 1; // always above 0
    qint64 unitCost = 0; // minor units

    bool operator==(const PurchaseLineDraft&) const = default;

    // round(unitCost × qty), halves away from zero. ValidationException for a product that is not
    // a finite amount.
    qint64 lineTotal() const;
};

// What the purchase form collects and hands to `PurchasesController::recordPurchase` once per
// attempt. Amounts are minor units. The form keeps discount within the subtotal and paidAmount
// within the total; the controller does not rely on it.
struct PurchaseDraft {
    std::optional<QString> supplierId; // none: a walk-in cash purchase
    std::optional<QString> invoiceRef; // trimmed; none when empty
    std::optional<QString> notes; // trimmed; none when empty
    qint64 discount = 0;
    qint64 paidAmount = 0;
    QString paymentMethod = QStringLiteral("cash"); // "cash", "card" or "other"
    QList<PurchaseLineDraft> lines;

    bool operator==(const PurchaseDraft&) const = default;

    // The sum of the line totals.
    qint64 subtotal() const;
    // subtotal − discount, 0 when negative.
    qint64 total() const;
    // total − paidAmount, 0 when negative.
    qint64 unpaidRemainder() const;
};

} // namespace zavod
