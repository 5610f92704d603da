/*
 * Finds a period's balances from the running balance stored with each entry, without adding up
 * amounts.
 */
#include "customers/statement_ledger.h"

namespace zavod {

StatementLedger walkStatementLedger(
    const QList<CustomerTransaction>& oldestFirst, const QDateTime& start, const QDateTime& end)
{
    StatementLedger ledger;
    for (const CustomerTransaction& entry : oldestFirst) {
        if (entry.createdAt < start) {
            // Each earlier entry overwrites the last: balances of 500, then 300 before the start
            // open the period at 300.
            ledger.opening = entry.balanceAfter;
        } else if (entry.createdAt <= end) {
            ledger.entries.append(entry);
        }
    }
    ledger.closing = ledger.entries.isEmpty() ? ledger.opening : ledger.entries.constLast().balanceAfter;
    return ledger;
}

} // namespace zavod
