/*
 * Computes a line's refund as the difference between two cumulative, rounded shares.
 */
#include "sales/return_line_draft.h"

#include "core/money.h"

#include <algorithm>

namespace zavod {

qint64 ReturnLineDraft::refundAmount() const
{
    const double soldQty = item.qty;
    if (!(qty > 0.0) || !(soldQty > 0.0)) {
        return 0;
    }
    const auto share = [&](double returned) -> qint64 {
        if (!(returned > 0.0)) {
            return 0;
        }
        return roundMinorUnits(static_cast<double>(item.lineTotal) * std::min(returned, soldQty) / soldQty);
    };
    // Three units sold for 100 and returned singly have shares 33, 67 and 100, so the refunds are
    // 33, 34 and 33.
    const qint64 before = refundedBefore.value_or(share(item.returnedQty));
    const qint64 refund = share(item.returnedQty + qty) - before;
    return refund < 1 ? 0 : refund;
}

} // namespace zavod
