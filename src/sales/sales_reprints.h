#pragma once

#include "printing/receipt.h"
#include "sales/reprint_source_repository.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_return.h"
#include "sales/sale_return_item.h"
#include "sales/sales_history_types.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

class DatabaseService;

// One receipt row per sale line, in order, each at its amount before discounts.
QList<ReceiptLine> receiptLinesOf(const QList<SaleItem>& items);
// The payments summed per label of their method, in the order each label first appears.
ReceiptPayments receiptPaymentsOf(
    const QList<SalePayment>& payments, const std::function<QString(const QString&)>& labelOf);

// Prints a stored sale or return again, rebuilt from the database and never from a saved print.
// Stores nothing and needs no permission.
class SalesReprints {
public:
    explicit SalesReprints(DatabaseService& db);

    static Receipt saleReceipt(const Sale& sale, const ReprintSource& source);
    static Receipt returnReceipt(const SaleReturn& ret, const ReprintSource& source);

    // Build and print through the registered printer service. A failure is shown under
    // "salesHistory.errReprintReceipt" / "salesHistory.errReprintReturnReceipt"; true on success.
    QCoro::Task<bool> reprintSale(
        Sale sale, std::optional<ShownSale> shown, QList<CashierOption> cashiers) const;
    QCoro::Task<bool> reprintReturn(SaleReturn ret, QList<CashierOption> cashiers) const;

private:
    ReprintSourceRepository m_sources;
};

} // namespace zavod
