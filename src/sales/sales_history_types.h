#pragma once

#include <QString>

namespace zavod {

// The two lists of the sales history screen.
enum class SalesHistoryTab { invoices, returns };

// "SalesHistoryTab.invoices" or "SalesHistoryTab.returns".
QString salesHistoryTabName(SalesHistoryTab tab);

// One entry of the cashier filter: an active user and their full name.
struct CashierOption {
    QString userId;
    QString fullName;

    bool operator==(const CashierOption&) const = default;
};

// The translated label of a stored sale status; an unknown status is shown as stored.
QString saleStatusLabel(const QString& status);
// The translated label of a payment or refund method; an unknown method is shown as stored.
QString salesHistoryMethodLabel(const QString& method);

} // namespace zavod
