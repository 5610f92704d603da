#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace zavod {

// The figures of one shift, computed from the sales, returns and expenses that carry its id;
// never stored. Amounts are minor units. Cancelled sales count nowhere.
struct ShiftSummary {
    int salesCount = 0;
    qint64 salesTotal = 0;
    qint64 returnsTotal = 0; // every refund method
    qint64 expensesTotal = 0; // active expenses only
    // Payment method ("cash", "card", "credit", "other") → summed amount, only the methods that
    // occur, in the order the database grouped them; cash net of the change given back (which
    // may add a "cash" entry at the end), so the amounts add up to the sales total.
    QList<std::pair<QString, qint64>> paymentsByMethod;
    // A closed shift's figure stored at closing; an open shift's opening cash + its cash movement.
    qint64 expectedCash = 0;
    qint64 openingCash = 0;

    // The summed payments of `method`; 0 when it does not occur.
    qint64 paymentsOf(const QString& method) const;
    // Sales less returns less expenses.
    qint64 net() const { return salesTotal - returnsTotal - expensesTotal; }

    bool operator==(const ShiftSummary&) const = default;
};

} // namespace zavod
