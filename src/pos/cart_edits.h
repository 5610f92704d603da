#pragma once

#include "sales/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// How an entered sale discount is meant: money (minor units) or a percentage of the cart after
// line discounts. Only the resulting amount is kept.
enum class SaleDiscountMode { amount, percent };

// A cart after a line was added, and whether that line is the first of its product (the moment
// an expired product is warned about).
struct CartAddition {
    QList<CartLine> lines;
    bool firstLineOfProduct = false;
};

// The rules of the till's cart as pure functions over its lines; the controller holds the state,
// asks permissions and routes lines of a loaded café order to the order instead.
namespace cart {

// The first line with the same merge key takes the added quantity (its price, discount and notes
// stay); without one the line is appended.
CartAddition addToCart(QList<CartLine> lines, const CartLine& line);

// Index outside the cart: the lines come back unchanged.
QList<CartLine> incrementLine(QList<CartLine> lines, qsizetype index);
// One less; a line that would reach 0 or less (within the quantity tolerance) is removed.
QList<CartLine> decrementLine(QList<CartLine> lines, qsizetype index);
QList<CartLine> removeLine(QList<CartLine> lines, qsizetype index);

qsizetype lineCount(const QList<CartLine>& lines);
double unitCount(const QList<CartLine>& lines);

// The checks of a line edit, in order: quantity above 0, price not negative, discount not
// negative, discount within round((price + add-ons) × quantity). Throws ValidationException.
void validateLineEdit(const CartLine& line, qint64 discount, qint64 unitPrice, double qty);
// The edited cart: the line at `index` with the new quantity, price and discount; its notes stay
// when `notes` is none, are removed when blank and are set trimmed otherwise. An index outside
// the cart changes nothing and checks nothing. Throws as `validateLineEdit`.
QList<CartLine> updateLine(QList<CartLine> lines, qsizetype index, qint64 discount,
    std::optional<QString> notes, qint64 unitPrice, double qty);

// The entered sale discount for `value` (minor units in amount mode, percent in percent mode),
// rounded half away from zero. Throws ValidationException for a negative value, a percentage
// above 100 and a discount above the subtotal after line discounts.
qint64 applySaleDiscount(const QList<CartLine>& lines, SaleDiscountMode mode, double value);

} // namespace cart
} // namespace zavod
