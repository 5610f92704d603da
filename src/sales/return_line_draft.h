#pragma once

#include "sales/sale_item.h"

#include <QtGlobal>

#include <optional>

namespace zavod {

// One line of a return being put together: a sale line that still has quantity left and what is
// to be taken back of it now.
struct ReturnLineDraft {
    SaleItem item; // the sale line as stored
    double qty = 0.0; // to take back now
    bool restock = true;
    // What earlier returns refunded for this line (the sum of its return_items.line_total); none
    // when it was never returned.
    std::optional<qint64> refundedBefore;

    // The refund of this line in minor units: the line total's share of everything returned
    // after this return, minus what was refunded before, never below 0. Shares are rounded half
    // away from zero, so successive returns add up to exactly the line total and the sale
    // discount is given back in proportion to the quantity.
    qint64 refundAmount() const;
};

} // namespace zavod
