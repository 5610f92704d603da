#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "customer_accounts/customer.h"
#include "data/base_repository.h"
#include "sales/return_line_draft.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_repository.h"
#include "sales/sale_return.h"
#include "sales/sales_history_types.h"
#include "sales/sales_reprints.h"
#include "users/user.h"

#include <QDateTime>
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

// The state and loads of the sales history screen: a page of invoices with their filters and the
// names shown for them, a page of returns of the date range, and the one sale open in the detail
// panel. Every list takes only the answer of its newest load. Follows the sales, returns,
// customers and users changes while open. Created when the screen opens, closed when it leaves.
// UI thread only.
class SalesHistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kCashierPageSize = 200;
    static constexpr int kDetailReturns = 25;
    static constexpr int kCustomerResults = 20;

    explicit SalesHistoryController(QObject* parent = nullptr);
    // Reads through `source` instead of a source of its own.
    explicit SalesHistoryController(std::shared_ptr<SalesHistorySource> source, QObject* parent = nullptr);
    ~SalesHistoryController() override;

    // Follows the changes, then loads the cashiers and invoice page 1.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<SalesHistoryTab> openTab{SalesHistoryTab::invoices};

    // The current page of invoices.
    QProperty<QList<Sale>> sales;
    QProperty<int> salesTotal{0};
    QProperty<int> salesPage{1};
    QProperty<bool> loadingSales{false};

    // What narrows the invoices; the date range (local day bounds as UTC instants) also narrows
    // the returns.
    QProperty<QString> searchText;
    QProperty<std::optional<QString>> statusFilter;
    QProperty<std::optional<Customer>> customerFilter;
    QProperty<std::optional<CashierOption>> cashierFilter;
    QProperty<std::optional<QDateTime>> rangeStart;
    QProperty<std::optional<QDateTime>> rangeEnd;

    // Active users by full name, for the cashier filter and the names.
    QProperty<QList<CashierOption>> cashierOptions;
    // Names of the current invoice page only: by user id and by customer id.
    QProperty<QHash<QString, QString>> cashierNames;
    QProperty<QHash<QString, QString>> customerNames;

    // The current page of returns.
    QProperty<QList<SaleReturn>> returns;
    QProperty<int> returnsTotal{0};
    QProperty<int> returnsPage{1};
    QProperty<bool> loadingReturns{false};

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

    // True when the search text or any filter or date bound is set.
    bool hasFilters() const;
    // True when the signed-in user is a cashier: they see their own invoices only.
    bool signedInAsCashier() const;

    QCoro::Task<> initialLoad();
    // Under `guard`, with the invoice busy flag.
    QCoro::Task<> loadInvoices(int page);
    // A page past the end while rows remain loads the last page instead; then the names.
    QCoro::Task<> loadInvoicesPage(int page);
    QCoro::Task<> resolveNames(QList<Sale> page);
    QCoro::Task<> loadCashiers();
    // Under `guard`, with the return busy flag.
    QCoro::Task<> loadReturns(int page);
    QCoro::Task<> fetchReturnsPage(int page);
    // What a change reloads: the cashiers, the invoice page, the return page when its tab is open
    // and the open sale. Failures reach the caller.
    QCoro::Task<> reloadAll();

    QCoro::Task<> selectTab(SalesHistoryTab tab);
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setStatusFilter(std::optional<QString> status);
    QCoro::Task<> setCustomerFilter(std::optional<Customer> customer);
    QCoro::Task<> setCashierFilter(std::optional<CashierOption> option);
    // Both bounds or neither: instants, both included.
    QCoro::Task<> setDateRange(std::optional<QDateTime> start, std::optional<QDateTime> end);
    QCoro::Task<> clearFilters();
    // Asks for a range of days through the registered `DialogService` (from 1 January five years
    // back to 1 January next year, opening on the range set) and filters by its local day bounds;
    // cancelling changes nothing.
    QCoro::Task<> pickDateRange();

    // Shows `sale` at once, then its fresh detail under `guard`.
    QCoro::Task<> openSaleDetail(Sale sale);
    // A sale that is gone closes the detail.
    QCoro::Task<> loadSaleDetail(QString saleId);
    QCoro::Task<> loadRefundedByLine(QString saleId);
    void clearDetail();
    // Opens the sale a return was taken from on the invoices tab; a missing sale is reported and
    // leaves the tab as it was.
    QCoro::Task<> openOriginalSale(QString saleId);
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

    // At most 20 active customers by name whose name or phone begins with the trimmed `text`.
    QCoro::Task<QList<Customer>> searchCustomers(QString text);

private:
    SaleQuery currentQuery() const;
    // Invoices page 1, then returns page 1 when their tab is open.
    QCoro::Task<> reloadBothLists();
    QCoro::Task<QHash<QString, qint64>> refundedAmounts(QString saleId);
    // The returns shown no longer match: their tab loads `page` again when it opens.
    void markReturnsStale(int page);

    std::shared_ptr<SalesHistorySource> m_source;
    SalesReprints m_reprints;
    ChangeReloader m_changes;
    QHash<QString, qint64> m_refundedByLine;
    // The page a return list loaded for another range (page 1), or before a change it did not
    // follow (its own page), loads again when its tab opens.
    std::optional<int> m_returnsReloadPage;
    // Only the newest load of each list writes it; the busy sequences keep each flag up until the
    // last overlapping guarded load has ended.
    LoadSequence m_invoiceLoads;
    LoadSequence m_invoiceBusy{&loadingSales};
    LoadSequence m_returnLoads;
    LoadSequence m_returnBusy{&loadingReturns};
    LoadSequence m_nameLoads;
    LoadSequence m_cashierLoads;
    LoadSequence m_refundLoads;
    LoadSequence m_detailLoads;
    LoadSequence m_detailBusy{&loadingDetail};
};

} // namespace zavod
