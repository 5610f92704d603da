/*
 * Writes customers and their entries through the repository and reads them back from the tables as
 * a raw row, typed entries or a count. Each helper waits for its database work to finish, so a
 * test can check the outcome in its next statement.
 */
#include "customers/customers_fixture.h"

#include "core/clock.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

Customer CustomersTest::addCustomer(const QString& name, const std::optional<QString>& phone)
{
    Customer customer;
    customer.id = newId();
    customer.name = name;
    customer.phone = phone;
    return await(repo.create(customer));
}

void CustomersTest::book(const QString& customerId, qint64 amount, const QString& type)
{
    await(repo.addTransaction({.customerId = customerId, .amount = amount, .type = type}));
}

ValueRow CustomersTest::customerRow(const QString& id)
{
    const ValueRows rows = await(repo.db().run(
        [id](Connection& c) { return c.rawQuery(u"SELECT * FROM customers WHERE id = ?"_s, {id}); }));
    // An unknown id gives no rows, and first() must not be called on an empty list.
    return rows.isEmpty() ? ValueRow() : rows.first();
}

QList<CustomerTransaction> CustomersTest::entriesInWritingOrder(const QString& id)
{
    // Ordering by rowid keeps entries with equal timestamps in insertion order.
    return await(repo.db().run([id](Connection& c) {
        return c
            .selectFrom(u"customer_transactions"_s,
                {.where = u"customer_id = ?"_s, .args = {id}, .orderBy = u"rowid"_s})
            .all<CustomerTransaction, RecordReader<CustomerTransaction>>();
    }));
}

int CustomersTest::entryCount()
{
    return await(
        repo.db().run([](Connection& c) { return BaseRepository::count(c, u"customer_transactions"_s); }));
}

} // namespace zavod::test
