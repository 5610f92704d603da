#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

struct Product;
struct ProductVariant;

// A line's unit cost times its quantity may reach this many minor units either way: beyond it a
// double no longer holds every whole number, and rounding it into money would be undefined.
inline constexpr double kPurchaseLineTotalLimit = 9'007'199'254'740'992.0; // 2^53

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

    // A new line of 1 at the product's cost.
    static PurchaseLineDraft fromProduct(const Product& product);
    // A new line of 1 at the variant's cost, with the variant's barcode or else the product's.
    static PurchaseLineDraft fromVariant(const Product& product, const ProductVariant& variant);

    // round(unitCost × qty), halves away from zero. ValidationException for a product that is not
    // a finite amount.
    qint64 lineTotal() const;
    // The product's name, with " — " and the variant's name when that is not empty.
    QString displayName() const;
    // What tells this line from the others: its product and variant ids.
    QString key() const;
};

// The key of the line a pick of `productId` and `variantId` makes.
QString purchaseLineKey(const QString& productId, const std::optional<QString>& variantId);

// Whether `unitCost` × `qty` stays within the line total limit.
bool isPurchaseLineTotalInRange(qint64 unitCost, double qty);

// The amounts of a draft as the form shows them while it is being entered.
struct PurchaseDraftTotals {
    qint64 subtotal = 0;
    qint64 total = 0;
    qint64 unpaidRemainder = 0;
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

    // The sum of the line totals; refused as `addMoney` refuses beyond the money range.
    qint64 subtotal() const;
    // subtotal − discount, 0 when negative.
    qint64 total() const;
    // total − paidAmount, 0 when negative.
    qint64 unpaidRemainder() const;
    // The same three amounts without a refusal, for a form that must show whatever was typed:
    // lines held within the line total limit, their sum saturating. Only the record refuses a
    // draft beyond the money range.
    PurchaseDraftTotals shownTotals() const;
};

// The index of the first line of `productId` with exactly `variantId` (a line without variant
// matches only a pick without one), or -1.
qsizetype findPurchaseLine(
    const QList<PurchaseLineDraft>& lines, const QString& productId, const std::optional<QString>& variantId);

// A money field's amount in minor units: 0 for empty or unreadable text and for a negative amount.
qint64 readMoneyField(const QString& text);

} // namespace zavod
