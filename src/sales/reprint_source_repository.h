#pragma once

#include "data/base_repository.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_return.h"
#include "sales/sale_return_item.h"
#include "sales/sales_history_types.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class Connection;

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

// The reads of a reprint: the store's details, the names of the cashier and the customer and the
// lines of the sale or return, from the settings, users, customers, sales and returns tables.
// Cores run on the database thread on any connection; each async form reads in one job. No
// state; every owner makes its own.
class ReprintSourceRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The sale's lines and payments are taken from `shown` when it is this sale's, read otherwise.
    // The cashier is the option of the record's user, else the stored user.
    static ReprintSource readSale(Connection& c, const Sale& sale, const std::optional<ShownSale>& shown,
        const QList<CashierOption>& cashiers);
    static ReprintSource readReturn(
        Connection& c, const SaleReturn& ret, const QList<CashierOption>& cashiers);

    QCoro::Task<ReprintSource> readSale(
        Sale sale, std::optional<ShownSale> shown, QList<CashierOption> cashiers) const;
    QCoro::Task<ReprintSource> readReturn(SaleReturn ret, QList<CashierOption> cashiers) const;
};

} // namespace zavod
