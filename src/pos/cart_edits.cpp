/*
 * Edits a cart by value: each editing function gets its own copy of the lines, changes it and
 * hands it back, so a refusal thrown midway leaves the caller's list untouched. Edits by index
 * pass through the same bounds test. Checks on typed values throw a translated message together
 * with the name of the input field it belongs to. Sale discounts are measured against the subtotal
 * that cart_totals computes after line discounts.
 */
#include "pos/cart_edits.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "pos/cart_totals.h"

#include <algorithm>
#include <utility>

namespace zavod::cart {

using namespace Qt::StringLiterals;

namespace {

// Quantities are sums of typed decimals held as doubles: 1.1 − 1 − 0.1 is not quite 0.
constexpr double kQtyTolerance = 1e-9;

// The index is signed, so -1 counts as outside the cart just like an index past the end.
bool inCart(const QList<CartLine>& lines, qsizetype index)
{
    return index >= 0 && index < lines.size();
}

// `field` names the editor's field the refusal is about, so that the editor shows it there.
[[noreturn]] void refuse(const QString& key, const QString& field)
{
    throw ValidationException(trKey(key), field);
}

// These names are the link between a refusal and the input that shows it. The sale discount has
// its own field, "value", apart from the "discount" of a line.
const QString kQuantityField = u"quantity"_s;
const QString kPriceField = u"price"_s;
const QString kDiscountField = u"discount"_s;
const QString kSaleDiscountField = u"value"_s;

} // namespace

CartAddition addToCart(QList<CartLine> lines, const CartLine& line)
{
    CartAddition result;
    // Must be worked out before the line is merged or appended, since afterwards the product would
    // be found in the cart every time. It compares products rather than merge keys, so a second
    // line of the same product under another key gives false.
    result.firstLineOfProduct = std::none_of(lines.cbegin(), lines.cend(),
        [&](const CartLine& existing) { return existing.productId == line.productId; });
    const QString key = cartLineMergeKey(line);
    for (CartLine& existing : lines) {
        if (cartLineMergeKey(existing) == key) {
            existing = existing.copyWith(existing.qty + line.qty);
            result.lines = std::move(lines);
            return result;
        }
    }
    // Reached only when no merge key matched; a match returns from inside the loop.
    lines.append(line);
    result.lines = std::move(lines);
    return result;
}

QList<CartLine> incrementLine(QList<CartLine> lines, qsizetype index)
{
    if (inCart(lines, index)) {
        lines[index] = lines[index].copyWith(lines[index].qty + 1);
    }
    return lines;
}

QList<CartLine> decrementLine(QList<CartLine> lines, qsizetype index)
{
    if (!inCart(lines, index)) {
        return lines;
    }
    // A line of 2.5 goes to 1.5, then 0.5, and the next step would give -0.5, so the line is
    // removed. A remainder of 1e-9 or less counts as 0 too.
    const double qty = lines[index].qty - 1;
    if (qty > kQtyTolerance) {
        lines[index] = lines[index].copyWith(qty);
    } else {
        lines.removeAt(index);
    }
    return lines;
}

QList<CartLine> removeLine(QList<CartLine> lines, qsizetype index)
{
    if (inCart(lines, index)) {
        lines.removeAt(index);
    }
    return lines;
}

qsizetype lineCount(const QList<CartLine>& lines)
{
    return lines.size();
}

// Adds quantities, not lines: 1.5 of one product and 2 of another give 3.5 here but 2 in
// `lineCount`.
double unitCount(const QList<CartLine>& lines)
{
    double units = 0.0;
    for (const CartLine& line : lines) {
        units += line.qty;
    }
    return units;
}

void validateLineEdit(const CartLine& line, qint64 discount, qint64 unitPrice, double qty)
{
    // Negated rather than written as `qty <= 0`, so that NaN is refused as well.
    if (!(qty > 0)) {
        refuse(u"pos.val.qtyGreaterThanZero"_s, kQuantityField);
    }
    if (unitPrice < 0) {
        refuse(u"pos.val.priceNotNegative"_s, kPriceField);
    }
    if (discount < 0) {
        refuse(u"pos.val.discountNotNegative"_s, kDiscountField);
    }
    // The cap follows the edited price and quantity, not those stored in the line. With a price of
    // 250, add-ons of 50 and a quantity of 1.5 the gross is 450: a discount of 450 passes and 451
    // is refused.
    const qint64 gross = roundMinorUnits(static_cast<double>(unitPrice + sumAddonPrices(line.addons)) * qty);
    if (discount > gross) {
        refuse(u"pos.val.lineDiscountExceedsSubtotal"_s, kDiscountField);
    }
}

QList<CartLine> updateLine(QList<CartLine> lines, qsizetype index, qint64 discount,
    std::optional<QString> notes, qint64 unitPrice, double qty)
{
    if (!inCart(lines, index)) {
        return lines;
    }
    // This non-const access already detaches the list, so the reference stays valid through the
    // assignments below.
    const CartLine& line = lines[index];
    validateLineEdit(line, discount, unitPrice, qty);
    if (!notes) {
        lines[index] = line.copyWith(qty, unitPrice, discount);
    } else if (const QString trimmed = notes->trimmed(); trimmed.isEmpty()) {
        // The final true asks for the notes to be removed; the branch for absent notes leaves both
        // arguments out, which keeps them.
        lines[index] = line.copyWith(qty, unitPrice, discount, std::nullopt, true);
    } else {
        lines[index] = line.copyWith(qty, unitPrice, discount, trimmed);
    }
    return lines;
}

qint64 applySaleDiscount(const QList<CartLine>& lines, SaleDiscountMode mode, double value)
{
    if (value < 0) {
        refuse(u"pos.val.discountNotNegative"_s, kSaleDiscountField);
    }
    const qint64 base = totalAfterLineDiscounts(lines);
    double amount = value;
    if (mode == SaleDiscountMode::percent) {
        if (value > 100) {
            refuse(u"pos.val.discountPercentExceeds100"_s, kSaleDiscountField);
        }
        // 10 percent of a base of 1999 is 199.9, which becomes 200 when rounded below.
        amount = static_cast<double>(base) * value / 100.0;
    }
    const qint64 discount = roundMinorUnits(amount);
    if (discount > base) {
        refuse(u"pos.val.discountExceedsSubtotal"_s, kSaleDiscountField);
    }
    return discount;
}

} // namespace zavod::cart
