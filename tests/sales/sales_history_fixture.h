#pragma once

#include "customer_accounts/customer.h"
#include "sales/sale.h"
#include "sales/sale_return.h"
#include "sales/sales_history_controller.h"
#include "sales/sales_history_source.h"
#include "users/screens_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace zavod::test {

// Holds coroutines back until it is opened; the ones waiting then go on in their order.
class Gate {
public:
    struct Waiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) { gate->m_waiting.append(handle); }
        void await_resume() const noexcept { }
    };

    Waiter wait() { return Waiter{this}; }
    void open();
    int waiting() const { return int(m_waiting.size()); }

private:
    bool m_open = false;
    QList<std::coroutine_handle<>> m_waiting;
};

// The stored database, except that the answers of calls the test picks wait at a gate after
// they were read: an old answer can then arrive after a newer one.
class HeldSource : public SalesHistorySource {
public:
    // Which sales queries are held; none by default.
    std::function<bool(const SaleQuery&)> holdSales;
    // Which customer searches are held; none by default.
    std::function<bool(const std::optional<QString>&)> holdCustomers;
    // Which reads of a sale's lines are held, by sale id; none by default.
    std::function<bool(const QString&)> holdItems;
    Gate gate;

    QCoro::Task<PagedResult<Sale>> listSales(SaleQuery query, int pageSize, int page) override;
    QCoro::Task<PagedResult<Customer>> listCustomers(
        int pageSize, int page, std::optional<QString> search) override;
    QCoro::Task<QList<SaleItem>> itemsOfSale(QString saleId) override;
};

// A fresh database signed in as the owner "admin", with a sales history controller over a
// `HeldSource`; sales, returns and customers are written straight into their tables.
class SalesHistoryTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    SalesHistoryController& controller() { return *m_controller; }
    HeldSource& source() { return *m_source; }

    struct SaleRow {
        QString invoiceNo;
        QDateTime createdAt{}; // the clock's time when not given
        QString status = QStringLiteral("completed");
        std::optional<QString> userId{}; // admin by default
        std::optional<QString> customerId{};
        std::optional<QString> orderType{};
        qint64 total = 1000;
        qint64 change = 0; // paid: total + change
    };
    Sale addSale(const SaleRow& row);
    // `count` completed sales "INV-<n>" one minute apart, the newest first in the list.
    QList<Sale> addSales(int count, const QString& status = QStringLiteral("completed"));
    SaleReturn addReturn(const Sale& sale, const QString& returnNo, const QDateTime& createdAt,
        qint64 total = 500, const std::optional<QString>& reason = std::nullopt);
    // A return line of `total` against the sale line `saleItemId`.
    void addReturnLine(const SaleReturn& saleReturn, const QString& saleItemId, qint64 total);
    // A line of `qty` units charged `total` in all, of a product of its own; gives its id.
    QString addSaleLine(const Sale& sale, qint64 total, double qty = 1);
    Customer addCustomer(const QString& name, const std::optional<QString>& phone = std::nullopt);
    // A sale whose customer id matches no customer row.
    Sale addSaleOfMissingCustomer(const QString& invoiceNo);

    // The test clock's time, in UTC.
    static QDateTime now();

    // Opens the controller and waits for the cashiers and page 1.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();
    // Runs `task` to its end.
    void run(QCoro::Task<> task);
    QStringList invoiceNumbers() const;
    QStringList returnNumbers() const;

    User admin;

private:
    std::shared_ptr<HeldSource> m_source;
    std::unique_ptr<SalesHistoryController> m_controller;
    int m_lines = 0;
};

} // namespace zavod::test
