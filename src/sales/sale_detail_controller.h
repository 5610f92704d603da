#pragma once

#include "core/load_sequence.h"
#include "customer_accounts/customer.h"
#include "sales/return_line_draft.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_return.h"
#include "sales/sales_history_types.h"
#include "sales/sales_reprints.h"
#include "users/user.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class SalesHistorySource;

// The one sale open in the detail panel of the sales history screen and what can be done to it:
// reprints, a return, a void. Only the newest load of the detail writes it. Owned by the
// screen's `SalesHistoryController`. UI thread only.
class SaleDetailController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDetailReturns = 25;
    static constexpr int kReturnPageSize = 50;

    // Cashier names are looked up in `cashierOptions` (the invoices tab's), which must outlive
    // this controller.
    SaleDetailController(std::shared_ptr<SalesHistorySource> source,
        const QProperty<QList<CashierOption>>& cashierOptions, QObject* parent = nullptr);
    ~SaleDetailController() override;

    // Loads still under way are dropped when they end.
    void close();

    // The sale open in the detail panel and what the panel shows of it.
    QProperty<std::optional<Sale>> openSale;
    QProperty<QList<SaleItem>> detailItems;
    QProperty<QList<SalePayment>> detailPayments;
    QProperty<QList<SaleReturn>> detailReturns;
    QProperty<std::optional<Customer>> detailCustomer;
    QProperty<QString> detailCashierName;
    QProperty<bool> loadingDetail{false};

    // The signed-in user and what they may do to a sale, following the session.
    QProperty<std::optional<User>> currentUser;
    QProperty<bool> canProcessReturn{false};
    QProperty<bool> canVoidSale{false};

    // Minor units refunded so far per sale line (sale_items id) of the open sale.
    const QHash<QString, qint64>& refundedByLine() const { return m_refundedByLine; }

    // Shows `sale` at once, then its fresh detail under `guard`.
    QCoro::Task<> openSaleDetail(Sale sale);
    // A sale that is gone closes the detail.
    QCoro::Task<> loadSaleDetail(QString saleId);
    QCoro::Task<> loadRefundedByLine(QString saleId);
    void clearDetail();

    // Prints the sale again; the open detail's lines and payments stand in for a read when it is
    // this sale's and has finished loading. Failures are shown; nothing is stored.
    QCoro::Task<> reprintSale(Sale sale);
    QCoro::Task<> reprintReturn(SaleReturn ret);

    // Stores a return of the dialog lines that take something back, refunded in `refundMethod`
    // ("cash" or "credit"), by the signed-in user within their open shift. True when it was
    // stored; every refusal and failure has been shown.
    QCoro::Task<bool> processReturn(
        QList<ReturnLineDraft> lines, QString reason, QString refundMethod, Sale sale);
    // Voids `sale` with the trimmed `reason`, which must not be empty. True when it was voided;
    // every refusal and failure has been shown.
    QCoro::Task<bool> voidSale(Sale sale, QString reason);

private:
    QCoro::Task<QHash<QString, qint64>> refundedAmounts(QString saleId);

    std::shared_ptr<SalesHistorySource> m_source;
    const QProperty<QList<CashierOption>>& m_cashierOptions;
    SalesReprints m_reprints;
    QHash<QString, qint64> m_refundedByLine;
    // The busy sequence keeps the flag up until the last overlapping guarded load has ended.
    LoadSequence m_refundLoads;
    LoadSequence m_detailLoads;
    LoadSequence m_detailBusy{&loadingDetail};
};

} // namespace zavod
