#include "purchases/purchase_draft.h"

#include "core/money.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

qint64 PurchaseLineDraft::lineTotal() const
{
    return roundMinorUnits(static_cast<double>(unitCost) * qty);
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

} // namespace zavod
