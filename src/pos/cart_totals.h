#pragma once

#include "sales/cart_line.h"

#include <QList>

namespace zavod {

// The six figures of a cart, in minor units, for its lines and the entered sale discount.
struct CartTotals {
    qint64 subtotal = 0; // sum of the lines' gross amounts
    qint64 lineDiscounts = 0;
    qint64 totalAfterLineDiscounts = 0; // may be negative while a line is discounted past its gross
    qint64 saleDiscountApplied = 0; // never below 0
    qint64 totalDiscount = 0; // what a sale stores as its discount
    qint64 amountDue = 0; // what a sale stores as its total; never below 0

    bool operator==(const CartTotals&) const = default;
};

namespace cart {

qint64 cartSubtotal(const QList<CartLine>& lines);
qint64 lineDiscountsTotal(const QList<CartLine>& lines);
qint64 totalAfterLineDiscounts(const QList<CartLine>& lines);
// 0 for an entered discount of 0 or less, else the entered discount capped at the subtotal
// after line discounts, and never below 0.
qint64 saleDiscountApplied(const QList<CartLine>& lines, qint64 enteredSaleDiscount);
qint64 totalDiscount(const QList<CartLine>& lines, qint64 enteredSaleDiscount);
// Subtotal − line discounts − applied sale discount, shown and offered as 0 when line
// discounts exceed the subtotal (a sale is refused then anyway).
qint64 amountDue(const QList<CartLine>& lines, qint64 enteredSaleDiscount);
CartTotals totals(const QList<CartLine>& lines, qint64 enteredSaleDiscount);

// The applied sale discount split over the lines in proportion to their net amounts, one share
// per line in line order, by the largest-remainder method: the shares add up to the applied
// discount and none exceeds its line's net amount. Remainder ties go to the larger net amount,
// then to the earlier line.
QList<qint64> allocateSaleDiscount(const QList<CartLine>& lines, qint64 enteredSaleDiscount);

} // namespace cart
} // namespace zavod
