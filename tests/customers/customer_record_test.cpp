/*
 * Checks that customer and account entry records survive copying and storage. The copy test
 * compares whole records; the row tests write with toRow into a scratch SQLite table and read back
 * through RecordReader, so a field lost on either side breaks equality. The customer row test also
 * alters stored values by hand to pin how odd ones are read.
 */
#include "customer_accounts/customer.h"
#include "customer_accounts/customer_transaction.h"
#include "data/connection.h"
#include "support/test_environment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Fills the twelve fields that table t has columns for. The times carry milliseconds, so a format
// that drops them would show up as a difference.
Customer sample()
{
    Customer customer;
    customer.id = u"c-1"_s;
    customer.name = u"Alice"_s;
    customer.phone = u"0790 123 4567"_s;
    customer.email = u"alice@example.com"_s;
    customer.address = u"Main Street 1"_s;
    customer.creditBalance = 1500;
    customer.creditLimit = 5000;
    customer.loyaltyPoints = 12;
    customer.notes = u"regular"_s;
    customer.isActive = true;
    customer.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    customer.updatedAt = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 7), Qt::UTC);
    return customer;
}

TEST(CustomerRecord, CopyWithReplacesOnlyTheGivenEditableFields)
{
    const Customer original = sample();
    // With nothing given, even updatedAt stays as it was: copyWith does not stamp a time by
    // itself.
    EXPECT_EQ(original.copyWith({}), original);

    const QDateTime later(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    const Customer changed = original.copyWith({.name = u"Alicia"_s,
        .phone = u"0791"_s,
        .email = u"a@b.c"_s,
        .address = u"Side Road"_s,
        .creditLimit = 100,
        .notes = u"new"_s,
        .updatedAt = later});
    // Built from the original, so id, balance, points, active flag and creation time must come
    // through the copy unchanged.
    Customer expected = original;
    expected.name = u"Alicia"_s;
    expected.phone = u"0791"_s;
    expected.email = u"a@b.c"_s;
    expected.address = u"Side Road"_s;
    expected.creditLimit = 100;
    expected.notes = u"new"_s;
    expected.updatedAt = later;
    EXPECT_EQ(changed, expected);
}

class CustomerRowTest : public ::testing::Test {
protected:
    Connection& connection()
    {
        if (!m_connection) {
            m_connection = std::make_unique<Connection>(m_dir.filePath(u"rows.db"_s));
        }
        return *m_connection;
    }

private:
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
};

TEST_F(CustomerRowTest, RowsRoundTripAndNumbersAreTruncated)
{
    Connection& c = connection();
    // The columns have no declared type, so SQLite stores values without converting them. The
    // reals and the text written below reach the reader as they are.
    c.execute(u"CREATE TABLE t (id, name, phone, email, address, credit_balance, credit_limit, "
              "loyalty_points, notes, is_active, created_at, updated_at)"_s);
    const Customer original = sample();
    c.insert(u"t"_s, original.toRow());
    const auto read = [&c] {
        return c.selectFrom(u"t"_s, {.orderBy = u"rowid"_s}).all<Customer, RecordReader<Customer>>();
    };
    ASSERT_EQ(read(), QList<Customer>{original});

    // Reals are truncated; only a stored 0 means inactive.
    c.execute(u"UPDATE t SET credit_balance = -12.9, credit_limit = 7.5, loyalty_points = 3.99, "
              "is_active = 'yes', phone = NULL"_s);
    const Customer odd = read().first();
    // Truncation goes towards zero: -12.9 becomes -12, where rounding down would give -13.
    EXPECT_EQ(odd.creditBalance, -12);
    EXPECT_EQ(odd.creditLimit, 7);
    EXPECT_EQ(odd.loyaltyPoints, 3);
    EXPECT_TRUE(odd.isActive);
    EXPECT_FALSE(odd.phone.has_value());
    c.execute(u"UPDATE t SET is_active = 0.0"_s);
    // The flag is judged by its numeric value, so a real 0.0 counts as 0, while the text 'yes'
    // above counted as active.
    EXPECT_FALSE(read().first().isActive);
}

TEST_F(CustomerRowTest, EntryRowsRoundTrip)
{
    Connection& c = connection();
    c.execute(u"CREATE TABLE e (id, customer_id, type, amount, balance_after, reference_type, "
              "reference_id, notes, user_id, created_at)"_s);
    // The userId is left at its default and has to come back equal to it, so the round trip covers
    // an unset field too.
    CustomerTransaction entry;
    entry.id = u"t-1"_s;
    entry.customerId = u"c-1"_s;
    entry.type = u"credit_sale"_s;
    entry.amount = 2500;
    entry.balanceAfter = 1500;
    entry.referenceType = u"sale"_s;
    entry.referenceId = u"s-1"_s;
    entry.notes = u"Credit sale INV-1"_s;
    entry.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    c.insert(u"e"_s, entry.toRow());
    const auto read = c.selectFrom(u"e"_s).all<CustomerTransaction, RecordReader<CustomerTransaction>>();
    EXPECT_EQ(read, QList<CustomerTransaction>{entry});
}

} // namespace
} // namespace zavod
