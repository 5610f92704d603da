#pragma once

#include "customer_accounts/customer_repository.h"
#include "support/users_fixture.h"

#include <QString>

#include <functional>
#include <optional>

namespace zavod::test {

// A fresh database with the session, audit and bus services, and a customers repository.
class CustomersTest : public UsersTest {
public:
    // A new active customer through the repository.
    Customer addCustomer(const QString& name, const std::optional<QString>& phone = std::nullopt);
    // Books `amount` alone (audit and event included).
    void book(const QString& customerId, qint64 amount, const QString& type = QStringLiteral("adjustment"));

    // The stored row of one customer, or an empty map.
    ValueRow customerRow(const QString& id);
    // The customer's entries in the order they were written.
    QList<CustomerTransaction> entriesInWritingOrder(const QString& id);
    int entryCount();

    CustomerRepository repo;
};

// The message of the exception of type E that `run` throws; fails the test when it throws none.
template <typename E> QString messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const E& e) {
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace zavod::test
