#pragma once

#include "pos/cart_edits.h"
#include "pos/cart_totals.h"
#include "products/product.h"
#include "products/variant.h"
#include "sales/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

class PosCafeSession;
class PosSaleState;

// The till's cart: products turned into lines, the line controls, the line editor and the sale
// discount, and the totals. A line of a loaded café order changes through the café session. UI
// thread only.
class PosCart {
public:
    PosCart(PosSaleState& sale, PosCafeSession& cafe);
    PosCart(const PosCart&) = delete;
    PosCart& operator=(const PosCart&) = delete;

    // Refusals (quantity, a missing, foreign or inactive variant) are error notifications.
    void addProduct(const Product& product, double qty = 1,
        const std::optional<ProductVariant>& variant = std::nullopt, const QList<LineAddon>& addons = {});
    void addProductQty1(const Product& product);
    // Merges the line into an equal one or appends it; the first line of an expired product warns.
    void addToCart(const Product& product, const CartLine& line);
    static void warnIfExpired(const Product& product);
    CartTotals totals() const;

    // An index outside the cart does nothing. A line of a loaded café order is the order's: the
    // change is written to the order after the till's earlier order changes, from the cart as
    // they left it, and the cart shows what the order then holds.
    void incrementLine(qsizetype index);
    // One less; at 0 or below the line goes.
    void decrementLine(qsizetype index);
    void removeLine(qsizetype index);
    qsizetype lineCount() const;
    double unitCount() const;
    // Replaces the line at `index` with the new quantity, unit price and discount; notes none
    // keeps the line's note, blank removes it. An index outside the cart does nothing. Throws
    // ValidationException for a broken rule, leaving the cart as it was.
    void updateLine(int index, qint64 discount, std::optional<QString> notes, qint64 unitPrice, double qty);
    // Sets the entered sale discount from an amount in minor units or a percentage of the cart
    // after line discounts. Throws PermissionDeniedException without applyDiscount and
    // ValidationException for a broken rule; the discount then stays.
    void applySaleDiscount(SaleDiscountMode mode, double value);

private:
    // The line at `index` when it is a local line (not one of a loaded café order).
    std::optional<CartLine> localLineAt(qsizetype index, const char* operation) const;

    PosSaleState& m_sale;
    PosCafeSession& m_cafe;
};

} // namespace zavod
