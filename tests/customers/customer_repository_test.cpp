/*
 * Tests the customer repository against a database: prefix search and paging of the list, the key
 * derived from the phone, what create and update store or refuse, and deactivation. Tests write
 * through repo and the fixture's helpers, then compare returned records with raw rows, audit rows
 * and change events. CustomerListTest seeds customers whose names and phones nearly collide; the
 * other tests add just the customers they need.
 */
#include "core/errors.h"
#include "customers/customers_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomerListTest : public test::CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        // Ten customers, of whom the last is deactivated below. Names differ in case, several
        // phones begin with 0790, and the entries with 50 and a percent sign tell a literal % from
        // a LIKE wildcard.
        const Customer alice = addCustomer(u"Alice"_s, u"0790 123 4567"_s);
        addCustomer(u"Bali"_s, u"+962 790 123 4567"_s);
        const Customer aliya = addCustomer(u"ALIYA"_s);
        addCustomer(u"alan"_s, u"0790-555"_s);
        addCustomer(u"50% Off"_s);
        addCustomer(u"500 Club"_s);
        addCustomer(u"Nadia"_s, u"50%1"_s);
        addCustomer(u"Zed"_s, u"Ext 99"_s);
        addCustomer(u"علي حسن"_s, u"٠٧٩٠ ١٢٣"_s);
        const Customer gone = addCustomer(u"Alina"_s, u"0790 999"_s);
        // One customer owes, one has a negative balance, and one owes but is inactive. The owing
        // filter has to tell these three apart.
        book(alice.id, 1500);
        book(aliya.id, -1000);
        book(gone.id, 700);
        test::await(repo.deactivate(gone.id));
    }

    QStringList names(const std::optional<QString>& search, bool owingOnly = false)
    {
        QStringList out;
        // 200 is the largest page the repository gives, well above the number seeded here, so a
        // single page holds the whole answer.
        for (const Customer& c : test::await(repo.listCustomers(200, 1, search, owingOnly)).items) {
            out << c.name;
        }
        return out;
    }

    // The listing condition in its plainest form, which reads the whole table.
    QStringList plainNames(const QString& search)
    {
        return test::await(repo.db().run([search](Connection& c) {
            // The wildcard is added after escaping, so it is the one % with a special meaning: a
            // search for 50% becomes 50\%%, which matches texts that begin with "50%".
            const QString pattern = BaseRepository::escapeLike(search.trimmed()) + u'%';
            // No collation is named, so the expected order alan, Alice, ALIYA depends on a name
            // column that compares without case. SQLite's LIKE also ignores case, for ASCII
            // letters. Equal names fall back to the order of insertion.
            Result result = c.select(u"SELECT name FROM customers WHERE is_active = 1 AND "
                                     "(name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\') "
                                     "ORDER BY name ASC, rowid ASC"_s,
                {pattern, pattern});
            QStringList out;
            while (result.next()) {
                out << result.row().text(0);
            }
            return out;
        }));
    }
};

TEST_F(CustomerListTest, SearchIsAPrefixOfTheNameInAnyCaseOrOfThePhoneAsTyped)
{
    // The nine active customers in listing order. The % sign sorts before the digit 0, so "50%
    // Off" precedes "500 Club", and the Arabic name comes after the Latin ones.
    const QStringList everyone{u"50% Off"_s, u"500 Club"_s, u"alan"_s, u"Alice"_s, u"ALIYA"_s, u"Bali"_s,
        u"Nadia"_s, u"Zed"_s, u"علي حسن"_s};
    // Punctuation and digits count as typed: "0790 1" finds Alice but not alan, whose phone has a
    // dash, and "0790" does not find the phone in Arabic digits. "790" finds nothing because
    // matches start at the beginning. "5_" finds nothing because the underscore is literal; as a
    // wildcard it would match three customers.
    const std::pair<QString, QStringList> cases[] = {
        {u"ali"_s, {u"Alice"_s, u"ALIYA"_s}},
        {u"ALI"_s, {u"Alice"_s, u"ALIYA"_s}},
        {u"al"_s, {u"alan"_s, u"Alice"_s, u"ALIYA"_s}},
        {u"0790"_s, {u"alan"_s, u"Alice"_s}},
        {u"0790 1"_s, {u"Alice"_s}},
        {u"+962"_s, {u"Bali"_s}},
        {u"790"_s, {}},
        {u"50%"_s, {u"50% Off"_s, u"Nadia"_s}},
        {u"50% O"_s, {u"50% Off"_s}},
        {u"5_"_s, {}},
        {u"eXT"_s, {u"Zed"_s}},
        {u"z"_s, {u"Zed"_s}},
        {u"ZED"_s, {u"Zed"_s}},
        {u"  ali  "_s, {u"Alice"_s, u"ALIYA"_s}},
        {u"عل"_s, {u"علي حسن"_s}},
        {u"٠٧٩"_s, {u"علي حسن"_s}},
        {u"Alina"_s, {}},
        {u"   "_s, everyone},
        {u""_s, everyone},
    };
    for (const auto& [search, expected] : cases) {
        EXPECT_EQ(names(search), expected) << search.toStdString();
        if (!search.trimmed().isEmpty()) {
            // Ties the repository's search to the plain statement, so a faster form of the query
            // must keep both its rows and their order.
            EXPECT_EQ(names(search), plainNames(search)) << search.toStdString();
        }
    }
    EXPECT_EQ(names(std::nullopt), everyone);
}

TEST_F(CustomerListTest, OwingOnlyKeepsPositiveBalancesOfActiveCustomers)
{
    EXPECT_EQ(names(std::nullopt, true), QStringList{u"Alice"_s});
    EXPECT_EQ(names(u"ALI"_s, true), QStringList{u"Alice"_s});
    // Bali matches the search but has no balance, so the two conditions apply together.
    EXPECT_EQ(names(u"Bali"_s, true), QStringList{});
}

TEST_F(CustomerListTest, PagesCountUnderTheSameConditions)
{
    // Page 2 at three per page holds rows 4 to 6 of the nine. Row 4 is Alice, after "50% Off",
    // "500 Club" and alan.
    const PagedResult<Customer> second = test::await(repo.listCustomers(3, 2, std::nullopt));
    EXPECT_EQ(second.total, 9);
    EXPECT_EQ(second.page, 2);
    ASSERT_EQ(second.items.size(), 3);
    EXPECT_EQ(second.items.first().name, u"Alice"_s);
    // The total counts the three matches, not the single row on the page. Page 0 is answered as
    // page 1.
    const PagedResult<Customer> search = test::await(repo.listCustomers(1, 0, u"al"_s));
    EXPECT_EQ(search.total, 3);
    EXPECT_EQ(search.page, 1);
    EXPECT_EQ(search.pageSize, 1);
    // A page size above 200 is cut to 200, and the result reports the size really used.
    EXPECT_EQ(test::await(repo.listCustomers(500, 1)).pageSize, 200);
}

using CustomerRepositoryTest = test::CustomersTest;

TEST_F(CustomerRepositoryTest, PhoneKeyFollowsEveryCreateAndUpdate)
{
    // The key is the last nine digits, with Arabic digits turned into Latin ones: 0790-123 4567
    // has eleven digits, and dropping the first two leaves 901234567. The +962 form ends in the
    // same nine and so gets the same key. Five digits are kept whole, while three are too few and
    // give null.
    const std::pair<std::optional<QString>, QVariant> cases[] = {
        {u"0790-123 4567"_s, u"901234567"_s},
        {u"+962 790 123 4567"_s, u"901234567"_s},
        {u"٠٧٩٠١٢٣٤٥٦٧"_s, u"901234567"_s},
        {u"12345"_s, u"12345"_s},
        {u"123"_s, QVariant()},
        {u""_s, QVariant()},
        {std::nullopt, QVariant()},
    };
    for (const auto& [phone, key] : cases) {
        const Customer created = addCustomer(u"Key"_s, phone);
        EXPECT_EQ(customerRow(created.id).value(u"phone_key"_s), key)
            << phone.value_or(u"<none>"_s).toStdString();
    }
    Customer customer = addCustomer(u"Changes"_s, u"0790-123 4567"_s);
    customer.phone = u"0100 222 3333"_s;
    test::await(repo.update(customer));
    EXPECT_EQ(customerRow(customer.id).value(u"phone_key"_s), QVariant(u"002223333"_s));
    // Without a phone the key must go as well, or the customer would still be found under the old
    // number.
    customer.phone.reset();
    test::await(repo.update(customer));
    EXPECT_TRUE(customerRow(customer.id).value(u"phone_key"_s).isNull());
}

TEST_F(CustomerRepositoryTest, CreateReturnsTheStoredRecordAndAnnouncesIt)
{
    Customer draft;
    draft.id = newId();
    draft.name = u"Mona"_s;
    draft.creditLimit = 5000;
    // A creation time in the draft is not kept; the repository sets its own, which the checks
    // below compare with the stored row.
    draft.createdAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const Customer stored = test::await(repo.create(draft));
    const ValueRow row = customerRow(draft.id);
    // Compares with the time parsed from the stored text, so the returned record may not be more
    // precise than what a later read gives.
    EXPECT_EQ(stored.createdAt, parseIso(row.value(u"created_at"_s).toString()));
    EXPECT_EQ(stored.updatedAt, stored.createdAt);
    EXPECT_NE(stored.createdAt, draft.createdAt);
    EXPECT_EQ(test::await(repo.getById(draft.id)), std::optional<Customer>(stored));
    EXPECT_EQ(stored.creditLimit, 5000);

    const QList<AuditLogEntry> audit = auditRows(u"customer.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details, u"Customer \"Mona\" created"_s);
    EXPECT_EQ(audit.first().entityId, std::optional<QString>(draft.id));
    EXPECT_EQ(eventsOf(DataDomain::customers),
        QList<DataChangeEvent>({{DataDomain::customers, u"customer.create"_s, draft.id}}));
}

TEST_F(CustomerRepositoryTest, UpdateNeverWritesBalancePointsActiveFlagOrCreationTime)
{
    const Customer original = addCustomer(u"Omar"_s, u"0790 000 0000"_s);
    book(original.id, 2500);
    test::await(repo.addLoyaltyPoints(original.id, 7));

    // Stands for a copy held while the account moved on. Writing it back whole would undo the
    // booked 2500 and the 7 points, so update has to leave those columns out.
    Customer stale = original; // balance 0, points 0, as it was read before
    stale.name = u"Omar K"_s;
    stale.email = u"omar@example.com"_s;
    stale.creditLimit = 9000;
    stale.isActive = false;
    stale.createdAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    test::await(repo.update(stale));

    const Customer stored = *test::await(repo.getById(original.id));
    EXPECT_EQ(stored.name, u"Omar K"_s);
    EXPECT_EQ(stored.email, std::optional<QString>(u"omar@example.com"_s));
    EXPECT_EQ(stored.creditLimit, 9000);
    EXPECT_EQ(stored.creditBalance, 2500);
    EXPECT_EQ(stored.loyaltyPoints, 7);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(stored.createdAt, original.createdAt);
    // The stale copy still carries the original time, so writing that value back would not satisfy
    // this strict comparison.
    EXPECT_GT(stored.updatedAt, original.updatedAt);
    EXPECT_EQ(auditRows(u"customer.update"_s).last().details, u"Customer \"Omar K\" updated"_s);
}

TEST_F(CustomerRepositoryTest, MissingIdsAreRefusedWithNothingAnnounced)
{
    Customer ghost;
    ghost.id = u"nope"_s;
    ghost.name = u"Ghost"_s;
    EXPECT_EQ(test::messageOf<NotFoundException>([&] { test::await(repo.update(ghost)); }),
        u"Record nope not found in customers"_s);
    EXPECT_EQ(test::messageOf<NotFoundException>([&] { test::await(repo.deactivate(u"nope"_s)); }),
        u"Record nope not found in customers"_s);
    // Reading an unknown id is no error: it gives an empty optional, whereas the two writes above
    // throw.
    EXPECT_FALSE(test::await(repo.getById(u"nope"_s)).has_value());
    // A refused write must leave no trace: neither an audit row nor an event may remain for a
    // change that did not happen.
    EXPECT_TRUE(auditRows(u"customer.update"_s).isEmpty());
    EXPECT_TRUE(auditRows(u"customer.deactivate"_s).isEmpty());
    EXPECT_TRUE(eventsOf(DataDomain::customers).isEmpty());
}

TEST_F(CustomerRepositoryTest, TextsLongerThanTheirFieldAllowsAreRefusedOnCreateAndUpdate)
{
    const Customer huda = addCustomer(u"Huda"_s);
    // Most cases are one character over the limit, such as 201 for a name of at most 200. The
    // address has 1 << 20 characters, over a million, to show that size does not alter the answer.
    const struct {
        std::function<void(Customer&)> change;
        QString field;
        int longest;
    } cases[] = {
        {[](Customer& c) { c.name = QString(201, u'n'); }, u"name"_s, 200},
        {[](Customer& c) { c.phone = QString(41, u'1'); }, u"phone"_s, 40},
        {[](Customer& c) { c.email = QString(201, u'e'); }, u"email"_s, 200},
        {[](Customer& c) { c.address = QString(1 << 20, u'a'); }, u"address"_s, 4000},
        {[](Customer& c) { c.notes = QString(4001, u'o'); }, u"notes"_s, 4000},
    };
    for (const auto& c : cases) {
        Customer draft;
        draft.id = newId();
        draft.name = u"Omar"_s;
        c.change(draft);
        // Starts again from the stored record in each case, so the field under test is the only
        // one too long.
        Customer edit = huda;
        c.change(edit);
        for (const auto& write : {std::function<void()>([&] { test::await(repo.create(draft)); }),
                 std::function<void()>([&] { test::await(repo.update(edit)); })}) {
            try {
                write();
                // Reached only when the write throws nothing. An exception of another type is not
                // caught here and fails the test by itself.
                ADD_FAILURE() << c.field.toStdString();
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.message(), u"Must be at most %1 characters"_s.arg(c.longest));
                EXPECT_EQ(e.field(), c.field);
            }
        }
    }
    // After ten refused writes Huda's record is unchanged, and the count below shows that no draft
    // was stored.
    EXPECT_EQ(*test::await(repo.getById(huda.id)), huda);
    EXPECT_EQ(test::await(repo.listCustomers(50, 1)).items.size(), 1);
}

TEST_F(CustomerRepositoryTest, DeactivatedCustomerLeavesEveryListButKeepsItsRecordAndEntries)
{
    const Customer customer = addCustomer(u"Sara"_s, u"0790 111 2222"_s);
    book(customer.id, 300);
    test::await(repo.deactivate(customer.id));

    EXPECT_TRUE(test::await(repo.listCustomers(50, 1)).items.isEmpty());
    EXPECT_TRUE(test::await(repo.listCustomers(50, 1, u"Sa"_s)).items.isEmpty());
    // She owes 300 and her phone begins with 0790, so the inactive flag alone keeps her out of
    // this list.
    EXPECT_TRUE(test::await(repo.listCustomers(50, 1, u"0790"_s, true)).items.isEmpty());
    const std::optional<Customer> read = test::await(repo.getById(customer.id));
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->isActive);
    EXPECT_EQ(read->creditBalance, 300);
    // Deactivation changes a flag and deletes nothing, so the account entry can still be listed by
    // customer id.
    EXPECT_EQ(test::await(repo.listTransactions(customer.id, 20, 1)).total, 1);
    const QList<AuditLogEntry> audit = auditRows(u"customer.deactivate"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details, u"Customer deactivated"_s);
    EXPECT_EQ(eventsOf(DataDomain::customers).last(),
        (DataChangeEvent{DataDomain::customers, u"customer.deactivate"_s, customer.id}));
}

} // namespace
} // namespace zavod
