#pragma once

#include "printing/receipt.h"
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

class Connection;
class DatabaseService;

// The lines and payments of the sale open in the detail panel, as the screen already holds them.
struct ShownSale {
    QString saleId;
    QList<SaleItem> items;
    QList<SalePayment> payments;
};

// What a reprint reads from the database; the receipt is then built from it on the caller's
// thread, where the translations are.
struct ReprintSource {
    std::optional<QString> storeName; // as stored
    std::optional<QString> storeAddress; // trimmed, none when blank
    std::optional<QString> storePhone;
    QString cashierName; // the stored user's full name, or the user id when the user is gone
    std::optional<QString> customerName;
    QList<SaleItem> saleItems; // the sale's lines (of the returned sale for a return)
    QList<SalePayment> payments; // sales only
    QList<SaleReturnItem> returnItems; // returns only
    std::optional<QString> originalInvoiceNo; // returns only: none when the sale is gone
};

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

    // The sale's lines and payments are taken from `shown` when it is this sale's, read otherwise.
    // The cashier is the option of the record's user, else the stored user.
    static ReprintSource readSale(Connection& c, const Sale& sale, const std::optional<ShownSale>& shown,
        const QList<CashierOption>& cashiers);
    static ReprintSource readReturn(
        Connection& c, const SaleReturn& ret, const QList<CashierOption>& cashiers);
    static Receipt saleReceipt(const Sale& sale, const ReprintSource& source);
    static Receipt returnReceipt(const SaleReturn& ret, const ReprintSource& source);

    // Build and print through the registered printer service. A failure is shown under
    // "salesHistory.errReprintReceipt" / "salesHistory.errReprintReturnReceipt"; true on success.
    QCoro::Task<bool> reprintSale(
        Sale sale, std::optional<ShownSale> shown, QList<CashierOption> cashiers) const;
    QCoro::Task<bool> reprintReturn(SaleReturn ret, QList<CashierOption> cashiers) const;

private:
    DatabaseService& m_db;
};

} // namespace zavod
