#pragma once

#include "customer_accounts/customer_transaction.h"

#include <QDateTime>
#include <QList>

namespace zavod {

// A customer's account over a period: the balance before it, its entries and the balance at
// its end. Amounts are minor units of what the customer owes.
struct StatementLedger {
    qint64 opening = 0;
    qint64 closing = 0;
    QList<CustomerTransaction> entries; // oldest first
};

// Walks `oldestFirst` once: an entry before `start` sets the opening balance, one from `start` to
// `end` (both included) belongs to the period, a later one changes nothing. The closing balance
// is the balance after the period's last entry, or the opening one without entries.
StatementLedger walkStatementLedger(
    const QList<CustomerTransaction>& oldestFirst, const QDateTime& start, const QDateTime& end);

} // namespace zavod
