#pragma once

#include "pos/cart_edits.h"

#include <QString>

#include <optional>

namespace zavod {

// The value field of the sale discount dialog as typed in the chosen mode, its check and the
// value it hands to the controller, which checks the rules again.
struct SaleDiscountForm {
    SaleDiscountMode mode = SaleDiscountMode::amount;
    QString value;

    // "pos.enterNumber" (blank text included), "pos.cannotBeNegative", in percent mode
    // "pos.percentCannotExceed100", or none.
    std::optional<QString> valueCheck() const;
    // Percent mode: the percentage; amount mode: minor units. Throws ValidationException
    // "Invalid amount: <text>" for an amount that reads as a number but not as money.
    double discountValue() const;
};

} // namespace zavod
