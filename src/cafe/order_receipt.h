#pragma once

#include "printing/receipt.h"

#include <QHash>
#include <QString>

namespace zavod {

struct Order;

// The café order block of a receipt.
ReceiptOrderInfo receiptOrderInfo(const Order& order);

// The unpaid bill of a café order, dated now. `settings` is the whole app_settings table.
Receipt billReceiptForOrder(const Order& order, const QHash<QString, QString>& settings,
    const QString& cashierName, const QString& defaultStoreName);

// The bill with the signed-in user's full name as cashier (the translated default cashier when
// nobody is signed in) and the translated default store name.
Receipt billReceiptForOrder(const Order& order, const QHash<QString, QString>& settings);

} // namespace zavod
