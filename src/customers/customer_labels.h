#pragma once

#include <QString>
#include <QtGlobal>

namespace zavod {

struct Customer;
struct SaleItem;

// What the customers screen shows of stored values, in the interface language.

// "credit_sale", "payment", "return_credit" and "adjustment" by name; any other type as stored.
QString transactionTypeLabel(const QString& type);
// "completed", "returned", "partially_returned" and "cancelled" by name; any other status as stored.
QString customerSaleStatusLabel(const QString& status);
// The status of a sale in a customer's purchase history in the sales history's words: returned,
// partly returned and voided by name, every other status as completed.
QString historySaleStatusLabel(const QString& status);

// A sold line in the purchase history: the product name, with " — " and the variant name when
// it has one; its add-on names joined by " · " (empty without add-ons); and at its end the
// quantity as "#,##0.###" in a left-to-right isolate, " × " and the unit price.
QString historyLineTitle(const SaleItem& item);
QString historyLineAddons(const SaleItem& item);
QString historyLineQuantity(const SaleItem& item);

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
