#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

struct Product;
struct ProductVariant;

// A line total, or a quantity times a cost, may reach this many minor units either way: beyond
// it a double no longer holds every whole number, and rounding it into money would be undefined.
inline constexpr double kPurchaseLineTotalLimit = 9'007'199'254'740'992.0; // 2^53

// One line of a purchase being entered: a product, or one of its variants, with what was
// received and what one unit cost. A line is known by its product and variant together.
struct PurchaseLineDraft {
    QString productId;
    QString name; // the product's name when the line was added
    std::optional<QString> barcode; // the variant's, else the product's
    QString unit; // the product's unit code
    std::optional<QString> variantId;
    std::optional<QString> variantName;
    double qty = 1; // always above 0
    qint64 unitCost = 0; // minor units

    bool operator==(const PurchaseLineDraft&) const = default;

    static PurchaseLineDraft fromProduct(const Product& product);
    static PurchaseLineDraft fromVariant(const Product& product, const ProductVariant& variant);

    // unitCost × qty rounded half away from zero.
    qint64 lineTotal() const;
    // The product's name, with " — " and the variant's name when that is not empty.
    QString displayName() const;
    // What tells this line from the others: its product and variant ids.
    QString key() const;
};

// The key of the line a pick of `productId` and `variantId` would make.
QString purchaseLineKey(const QString& productId, const std::optional<QString>& variantId);

// Whether `unitCost` × `qty` stays within the line total limit.
bool isPurchaseLineTotalInRange(qint64 unitCost, double qty);

// What the purchase form collects and hands to the controller to record: the supplier (none for a
// walk-in cash purchase), the lines in the order they were added, and the money fields, which
// the form keeps within the subtotal and the total.
struct PurchaseDraft {
    std::optional<QString> supplierId;
    std::optional<QString> invoiceRef; // trimmed; none when empty
    std::optional<QString> notes; // trimmed; none when empty
    qint64 discount = 0;
    qint64 paidAmount = 0;
    QString paymentMethod = QStringLiteral("cash"); // "cash", "card" or "other"
    QList<PurchaseLineDraft> lines;

    bool operator==(const PurchaseDraft&) const = default;

    // The sum of the line totals.
    qint64 subtotal() const;
    // subtotal − discount, never below 0.
    qint64 total() const;
    // total − paidAmount, never below 0.
    qint64 unpaidRemainder() const;
};

// The index of the first line of `productId` with exactly `variantId` (a line without variant
// matches only a pick without one), or -1.
qsizetype findPurchaseLine(
    const QList<PurchaseLineDraft>& lines, const QString& productId, const std::optional<QString>& variantId);

// A money field's amount in minor units: 0 for empty or unreadable text and for a negative amount.
qint64 readMoneyField(const QString& text);

} // namespace zavod
