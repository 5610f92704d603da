#pragma once

#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "customer_accounts/customer_transaction.h"
#include "customers/customers_controller.h"
#include "sales/sale.h"
#include "users/screens_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zavod::test {

// A fresh database with the start-up services, a recording notification sink, a scripted dialog
// service and a customers controller, signed in as the first-run owner "admin"; "mona" is a
// manager and "cathy" a cashier, who may not manage customers.
class CustomersScreenTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    CustomersController& controller() { return *m_controller; }
    // Signs out whoever is signed in, then signs in as `username`.
    User switchTo(const QString& username);

    // Stored straight through the repository.
    Customer addCustomer(
        const QString& name, const std::optional<QString>& phone = std::nullopt, qint64 creditLimit = 0);
    // Books `amount` alone (audit and event included).
    void book(const QString& customerId, qint64 amount, const QString& type);
    Customer stored(const QString& id);
    // The customer's entries in the order they were written.
    QList<CustomerTransaction> entriesInWritingOrder(const QString& id);
    // A stored sale of `customerId` made at `createdAt` with one line per entry of `lines`
    // (product name, variant name or empty, quantity, unit price, add-on names), written straight
    // into the tables.
    struct SaleLine {
        QString product;
        QString variant;
        double qty = 1;
        qint64 unitPrice = 100;
        QStringList addons{};
    };
    Sale addSale(const QString& customerId, const QDateTime& createdAt,
        const QString& status = QStringLiteral("completed"),
        const std::optional<QString>& orderType = std::nullopt, const QList<SaleLine>& lines = {});
    // Rows of `table` as stored: to show that a refused write wrote nothing.
    qsizetype rowCount(const QString& table);

    // Opens the controller and waits for its first page.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload, list and details, finish.
    void settle();

    CustomerRepository customers;
    User admin;
    User mona;
    User cathy;

private:
    std::unique_ptr<CustomersController> m_controller;
};

} // namespace zavod::test
