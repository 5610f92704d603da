#pragma once

#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "core/paged_loader.h"
#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "customer_accounts/customer_transaction.h"
#include "data/settings_repository.h"
#include "sales/sale.h"
#include "sales/sale_repository.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What a finished statement is for.
enum class StatementAction { print, save };

// The state and actions of the customers screen: one page of active customers with its search
// and owing-only filter, the selected customer with one page of account entries and one of sales,
// and the writes on customers, their accounts and their loyalty points, each run under `guard` and
// announced by notification. Everything follows the customers and sales change events, its own
// writes included, so no action reloads directly. Created when the screen opens, closed when it
// leaves. UI thread only.
class CustomersController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kDetailPageSize = 20;

    explicit CustomersController(QObject* parent = nullptr);
    ~CustomersController() override;

    // Follows the customers and sales changes, then loads page 1.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    // The list.
    QProperty<bool> listLoading{false};
    QProperty<QList<Customer>> customers;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> searchText;
    QProperty<bool> owingOnly{false};
    // The selected customer and its details.
    QProperty<std::optional<Customer>> selectedCustomer;
    QProperty<bool> detailBusy{false};
    QProperty<QList<CustomerTransaction>> transactions;
    QProperty<int> transactionsTotal{0};
    QProperty<int> transactionsPage{1};
    QProperty<QList<Sale>> sales;
    QProperty<int> salesTotal{0};
    QProperty<int> salesPage{1};
    // Whether the signed-in user manages customers, following the session.
    QProperty<bool> canManageCustomers{false};

    // A page beyond the end (after a deactivation, say) loads the last page instead. A failure
    // keeps the rows shown.
    QCoro::Task<> loadPage(int pageNumber);
    // The current page, then the selected customer's record, entries and sales, one after another.
    QCoro::Task<> refresh();
    // Each stores its value and loads page 1; the search is kept trimmed.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setOwingOnly(bool owing);

    // Shows `customer` at once, then loads its first page of entries, its first page of sales and
    // its fresh record together.
    QCoro::Task<> selectCustomer(Customer customer);
    void clearSelection();
    // Detail loads: nothing without a selection. A result is applied only while the customer it
    // was read for is still selected and no newer load of the same list began; a failure is logged
    // and keeps what is shown.
    QCoro::Task<> loadTransactions(int pageNumber);
    QCoro::Task<> loadSales(int pageNumber);
    QCoro::Task<> refreshSelected(QString id);

    // True when the signed-in user manages customers; otherwise says so and gives false.
    bool canManage() const;

    // Each write gives true when it wrote, false when a check or the write refused, already
    // reported to the user. Texts are taken as typed; the controller trims them. Amounts and
    // limits are minor units.
    QCoro::Task<bool> createCustomer(
        QString name, QString phone, QString email, QString address, qint64 creditLimit, QString notes);
    QCoro::Task<bool> updateCustomer(Customer customer, QString name, QString phone, QString email,
        QString address, qint64 creditLimit, QString notes);
    QCoro::Task<bool> deactivateCustomer(Customer customer);
    // The row menu's deactivation: asks first through the registered `DialogService`; only a yes
    // deactivates.
    QCoro::Task<bool> confirmDeactivate(Customer customer);

    // A payment lowers the balance by `amount`, at most the balance of `customer` as given.
    QCoro::Task<bool> receivePayment(qint64 amount, Customer customer, QString notes);
    // A signed amount: above 0 the customer owes more.
    QCoro::Task<bool> adjustCredit(Customer customer, QString reason, qint64 amount);
    QCoro::Task<bool> addPoints(Customer customer, qint64 points);
    QCoro::Task<bool> redeemPoints(Customer customer, qint64 points);

    // Every entry of the customer, newest first, read in one job.
    QCoro::Task<QList<CustomerTransaction>> allTransactions(QString customerId);
    // The customer's statement over the local days from `from` to `to`, printed or saved as
    // `action` says, under the detail busy flag; completes when done, its failures already
    // reported under "customers.statementTitle". Entries, settings and the user are read afresh.
    QCoro::Task<> generateStatement(Customer customer, StatementAction action, QDateTime from, QDateTime to);

private:
    enum class PointsChange { add, redeem };
    // Both point actions: the checks, the write under the manager check and the notices.
    QCoro::Task<bool> changePoints(QString customerId, qint64 points, PointsChange change);
    // The loads themselves; they throw, and their callers decide who hears of it.
    QCoro::Task<> fetchTransactions(int pageNumber);
    QCoro::Task<> fetchSales(int pageNumber);
    QCoro::Task<> fetchSelected(QString id);
    // The three detail loads of a selection, all awaited; the first failure is rethrown.
    QCoro::Task<> fetchDetails(QString id);
    QCoro::Task<> makeStatement(Customer customer, StatementAction action, QDateTime from, QDateTime to);
    bool isSelected(const QString& id) const;

    CustomerRepository m_customers;
    SaleRepository m_sales;
    SettingsRepository m_settings;
    ChangeReloader m_changes;
    PagedLoader<PagedResult<Customer>> m_pages{kPageSize, &listLoading};
    LoadSequence m_transactionLoads;
    LoadSequence m_saleLoads;
    LoadSequence m_recordLoads;
};

} // namespace zavod
