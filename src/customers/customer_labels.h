#pragma once

#include <QString>
#include <QtGlobal>

namespace zavod {

struct Customer;

// What the customers screen shows of stored values, in the interface language.

// "credit_sale", "payment", "return_credit" and "adjustment" by name; any other type as stored.
QString transactionTypeLabel(const QString& type);
// "completed", "returned", "partially_returned" and "cancelled" by name; any other status as stored.
QString customerSaleStatusLabel(const QString& status);

// The credit figures of one customer, in minor units.
struct CreditFigures {
    qint64 balance = 0;
    qint64 limit = 0;
    // limit − balance, or 0 when that is negative: above the limit when the shop owes the customer.
    qint64 available = 0;
    // The customer owes the shop: the balance is shown in the error colour and a payment may be
    // received.
    bool owes = false;
};
CreditFigures creditFiguresOf(const Customer& customer);

} // namespace zavod
