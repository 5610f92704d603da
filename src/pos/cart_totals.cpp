/*
 * Computes the money figures of a cart in whole minor units and splits the sale discount over its
 * lines. The entered discount is first capped by `saleDiscountApplied`; both the totals and the
 * split start from that capped amount, so they agree with each other. Nothing is stored between
 * calls: each figure is recomputed from the lines passed in.
 */
#include "pos/cart_totals.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace zavod::cart {

namespace {

// D × net overflows 64 bits for large carts; the exact product needs 128.
__extension__ using Wide = __int128;

} // namespace

qint64 cartSubtotal(const QList<CartLine>& lines)
{
    qint64 sum = 0;
    for (const CartLine& line : lines) {
        sum += line.grossAmount();
    }
    return sum;
}

qint64 lineDiscountsTotal(const QList<CartLine>& lines)
{
    qint64 sum = 0;
    for (const CartLine& line : lines) {
        sum += line.discountAmount;
    }
    return sum;
}

qint64 totalAfterLineDiscounts(const QList<CartLine>& lines)
{
    return cartSubtotal(lines) - lineDiscountsTotal(lines);
}

qint64 saleDiscountApplied(const QList<CartLine>& lines, qint64 enteredSaleDiscount)
{
    if (enteredSaleDiscount <= 0) {
        return 0;
    }
    // The cap turns negative while a line is discounted past its gross; a negative sale discount
    // would add to the total, so it stops at 0.
    return std::max<qint64>(0, std::min(enteredSaleDiscount, totalAfterLineDiscounts(lines)));
}

qint64 totalDiscount(const QList<CartLine>& lines, qint64 enteredSaleDiscount)
{
    return lineDiscountsTotal(lines) + saleDiscountApplied(lines, enteredSaleDiscount);
}

// Taken from `totals`, so that the floor at 0 is applied in one place.
qint64 amountDue(const QList<CartLine>& lines, qint64 enteredSaleDiscount)
{
    return totals(lines, enteredSaleDiscount).amountDue;
}

// For a subtotal of 1000, line discounts of 100 and an entered discount of 950, the applied
// discount is 900, the total discount 1000 and the amount due 0.
CartTotals totals(const QList<CartLine>& lines, qint64 enteredSaleDiscount)
{
    CartTotals result;
    result.subtotal = cartSubtotal(lines);
    result.lineDiscounts = lineDiscountsTotal(lines);
    result.totalAfterLineDiscounts = result.subtotal - result.lineDiscounts;
    result.saleDiscountApplied = saleDiscountApplied(lines, enteredSaleDiscount);
    result.totalDiscount = result.lineDiscounts + result.saleDiscountApplied;
    // The floor matters when line discounts exceed the subtotal: the applied sale discount is then
    // 0, but the difference itself is negative.
    result.amountDue = std::max<qint64>(0, result.totalAfterLineDiscounts - result.saleDiscountApplied);
    return result;
}

QList<qint64> allocateSaleDiscount(const QList<CartLine>& lines, qint64 enteredSaleDiscount)
{
    const auto count = static_cast<std::size_t>(lines.size());
    QList<qint64> shares(lines.size(), 0);
    std::vector<qint64> nets(count);
    qint64 netSum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        nets[i] = lines[static_cast<qsizetype>(i)].netAmount();
        netSum += nets[i];
    }
    const qint64 discount = saleDiscountApplied(lines, enteredSaleDiscount);
    // With nothing to split, every line keeps its share of 0. The test also keeps a zero `netSum`
    // out of the divisions below.
    if (discount <= 0 || netSum <= 0) {
        return shares;
    }

    std::vector<qint64> remainders(count);
    qint64 allocated = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Wide product = static_cast<Wide>(discount) * nets[i];
        const auto share = static_cast<qint64>(product / netSum);
        // A remainder is smaller than `netSum`, so it fits back into 64 bits although the product
        // may not.
        remainders[i] = static_cast<qint64>(product % netSum);
        shares[static_cast<qsizetype>(i)] = share;
        allocated += share;
    }

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts line positions rather than shares, so the shares stay in line order. The last
    // comparison, by position, leaves no two entries equal, which makes the result the same on
    // every run.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (remainders[a] != remainders[b]) {
            return remainders[a] > remainders[b];
        }
        if (nets[a] != nets[b]) {
            return nets[a] > nets[b];
        }
        return a < b;
    });
    // The shares rounded down fall short by fewer units than there are lines.
    const auto missing = static_cast<std::size_t>(discount - allocated);
    // Nets of 500, 300 and 200 with a discount of 101 give shares of 50, 30 and 20 with remainders
    // 500, 300 and 200. One unit is missing and goes to the first line: 51, 30, 20.
    for (std::size_t k = 0; k < missing; ++k) {
        shares[static_cast<qsizetype>(order[k])] += 1;
    }
    return shares;
}

} // namespace zavod::cart
