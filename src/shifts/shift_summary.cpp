/*
 * Finds one payment method's sum by scanning the list up to its first matching entry.
 */
#include "shifts/shift_summary.h"

namespace zavod {

qint64 ShiftSummary::paymentsOf(const QString& method) const
{
    for (const auto& [name, amount] : paymentsByMethod) {
        if (name == method) {
            return amount;
        }
    }
    return 0;
}

} // namespace zavod
