#pragma once

#include "core/load_sequence.h"
#include "customer_accounts/customer.h"
#include "sales/sale.h"
#include "sales/sale_repository.h"
#include "sales/sales_history_types.h"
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

// The invoices tab of the sales history screen: a page of invoices, what narrows them and the
// names shown for them. Only the newest load of the page and of its names writes them. Owned by
// the screen's `SalesHistoryController`, which decides when it reloads. UI thread only.
class InvoicesController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kCashierPageSize = 200;
    static constexpr int kCustomerResults = 20;

    explicit InvoicesController(std::shared_ptr<SalesHistorySource> source, QObject* parent = nullptr);
    ~InvoicesController() override;

    // Loads still under way are dropped when they end.
    void close();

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

    // The signed-in user, following the session: a cashier sees their own invoices only.
    QProperty<std::optional<User>> currentUser;

    // True when the search text or any filter or date bound is set.
    bool hasFilters() const;
    // True when the signed-in user is a cashier.
    bool signedInAsCashier() const;

    // Under `guard`, with the invoice busy flag.
    QCoro::Task<> loadInvoices(int page);
    // A page past the end while rows remain loads the last page instead; then the names.
    QCoro::Task<> loadInvoicesPage(int page);
    QCoro::Task<> resolveNames(QList<Sale> page);
    QCoro::Task<> loadCashiers();

    // Each sets its filter, then loads page 1.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setStatusFilter(std::optional<QString> status);
    QCoro::Task<> setCustomerFilter(std::optional<Customer> customer);
    QCoro::Task<> setCashierFilter(std::optional<CashierOption> option);
    // Empties the search text, every filter and both date bounds; loads nothing.
    void resetFilters();

    // At most 20 active customers by name whose name or phone begins with the trimmed `text`.
    QCoro::Task<QList<Customer>> searchCustomers(QString text);

private:
    SaleQuery currentQuery() const;

    std::shared_ptr<SalesHistorySource> m_source;
    // The busy sequence keeps the flag up until the last overlapping guarded load has ended.
    LoadSequence m_invoiceLoads;
    LoadSequence m_invoiceBusy{&loadingSales};
    LoadSequence m_nameLoads;
    LoadSequence m_cashierLoads;
};

} // namespace zavod
