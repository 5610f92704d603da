/*
 * Computes the amounts of a purchase being entered and decides which lines are the same. The
 * amounts have two paths: subtotal, total and unpaidRemainder add with a check and can throw,
 * while shownTotals holds each line and the sum within bounds so that a form can show a result at
 * any moment. Both round each line before adding. A line is identified by its product and variant,
 * which purchaseLineKey and findPurchaseLine both go by.
 */
#include "purchases/purchase_draft.h"

#include "core/errors.h"
#include "core/formatting.h"
#include "core/money.h"
#include "products/product.h"
#include "products/variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A sum that saturates instead of wrapping: each line total is bounded, their count is not.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Two values of opposite sign cannot overflow when added, so the sign of `b` alone tells
        // which end was passed.
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return sum;
}

// A line's total held within the line total limit.
qint64 boundedLineTotal(const PurchaseLineDraft& line)
{
    const double product = static_cast<double>(line.unitCost) * line.qty;
    if (std::isfinite(product) && std::fabs(product) <= kPurchaseLineTotalLimit) {
        return roundMinorUnits(product);
    }
    const auto limit = static_cast<qint64>(kPurchaseLineTotalLimit);
    // Also reached by a product that is not finite. NaN is not below 0, so it gives the upper
    // limit.
    return product < 0 ? -limit : limit;
}

} // namespace

PurchaseLineDraft PurchaseLineDraft::fromProduct(const Product& product)
{
    PurchaseLineDraft line;
    line.productId = product.id;
    line.name = product.name;
    line.barcode = product.barcode;
    line.unit = product.unit;
    line.qty = 1;
    line.unitCost = product.costPrice;
    return line;
}

PurchaseLineDraft PurchaseLineDraft::fromVariant(const Product& product, const ProductVariant& variant)
{
    PurchaseLineDraft line = fromProduct(product);
    // The name stays the product's and the variant's goes into variantName; displayName joins the
    // two.
    line.barcode = variant.barcode ? variant.barcode : product.barcode;
    line.unitCost = variant.costPrice;
    line.variantId = variant.id;
    line.variantName = variant.name;
    return line;
}

qint64 PurchaseLineDraft::lineTotal() const
{
    // Rounding happens per line: 333 × 1.5 = 499.5 becomes 500, and two such lines add up to 1000,
    // not 999.
    return roundMinorUnits(static_cast<double>(unitCost) * qty);
}

QString PurchaseLineDraft::displayName() const
{
    return joinVariantName(name, variantName);
}

QString PurchaseLineDraft::key() const
{
    return purchaseLineKey(productId, variantId);
}

QString purchaseLineKey(const QString& productId, const std::optional<QString>& variantId)
{
    // Ids never hold a control character, so the separator cannot make two pairs meet.
    return variantId ? productId + u'\x1f' + *variantId : productId;
}

// The form asks this before it accepts a quantity or a cost. A cost of 1,000,000,000,000,000
// passes with a quantity of 9 and fails with 10.
bool isPurchaseLineTotalInRange(qint64 unitCost, double qty)
{
    const double product = static_cast<double>(unitCost) * qty;
    return std::isfinite(product) && std::fabs(product) <= kPurchaseLineTotalLimit;
}

qint64 PurchaseDraft::subtotal() const
{
    qint64 sum = 0;
    for (const PurchaseLineDraft& line : lines) {
        sum = addMoney(sum, line.lineTotal(), u"Subtotal"_s);
    }
    return sum;
}

qint64 PurchaseDraft::total() const
{
    return std::max<qint64>(0, subtotal() - discount);
}

qint64 PurchaseDraft::unpaidRemainder() const
{
    return std::max<qint64>(0, total() - paidAmount);
}

PurchaseDraftTotals PurchaseDraft::shownTotals() const
{
    PurchaseDraftTotals totals;
    for (const PurchaseLineDraft& line : lines) {
        totals.subtotal = saturatingAdd(totals.subtotal, boundedLineTotal(line));
    }
    // Comparing before subtracting gives 0 instead of a negative amount. Lines of 1000 and 500
    // with a discount of 200 and 300 paid show 1500, 1300 and 1000.
    totals.total = discount >= totals.subtotal ? 0 : totals.subtotal - discount;
    totals.unpaidRemainder = paidAmount >= totals.total ? 0 : totals.total - paidAmount;
    return totals;
}

qsizetype findPurchaseLine(
    const QList<PurchaseLineDraft>& lines, const QString& productId, const std::optional<QString>& variantId)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Two empty optionals are equal, but an empty one never equals one that holds a value, not
        // even "".
        if (lines.at(i).productId == productId && lines.at(i).variantId == variantId) {
            return i;
        }
    }
    return -1;
}

qint64 readMoneyField(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 0;
    }
    try {
        return qMax<qint64>(0, parseMoney(trimmed));
    } catch (const AppException&) {
        return 0;
    }
}

} // namespace zavod
