/*
 * Exercises the customer repository's ledger and loyalty points against a real database. A booking
 * adds an entry that carries the balance after it and moves the customer's stored balance in the
 * same transaction, so the two must agree at any moment. The repository can be called in two ways:
 * alone, where it audits and announces the change itself, or with a caller's open transaction,
 * where it does neither and shares that transaction's fate. The tests cover both ways, refusals
 * that must write nothing, bookings started together, and a long random sequence compared with a
 * simple model.
 */
#include "core/errors.h"
#include "core/money.h"
#include "customers/customers_fixture.h"
#include "users/current_actor.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Starts every task before awaiting the first, so that their database jobs queue up together.
QCoro::Task<> allAtOnce(std::vector<QCoro::Task<>> tasks)
{
    // The tasks are already running when they arrive here, because a QCoro task starts as soon as
    // it is created. The loop only collects them in order, and an exception from a task comes out
    // at its co_await.
    for (QCoro::Task<>& task : tasks) {
        co_await std::move(task);
    }
}

class CustomerAccountTest : public test::CustomersTest {
protected:
    qint64 balanceOf(const QString& id) { return customerRow(id).value(u"credit_balance"_s).toLongLong(); }
    qint64 pointsOf(const QString& id) { return customerRow(id).value(u"loyalty_points"_s).toLongLong(); }
};

TEST_F(CustomerAccountTest, EntryCarriesTheBalanceAfterItAndMovesTheBalance)
{
    const Customer customer = addCustomer(u"Huda"_s);
    // Starts below zero to show that a negative balance is allowed and is carried on: -1000 + 2500
    // = 1500.
    book(customer.id, -1000);
    test::await(repo.addTransaction({.customerId = customer.id,
        .amount = 2500,
        .type = u"credit_sale"_s,
        .notes = u"Credit sale INV-7"_s,
        .referenceType = u"sale"_s,
        .referenceId = u"sale-7"_s}));

    const QList<CustomerTransaction> entries = entriesInWritingOrder(customer.id);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].balanceAfter, -1000);
    const CustomerTransaction& sale = entries[1];
    EXPECT_EQ(sale.type, u"credit_sale"_s);
    EXPECT_EQ(sale.amount, 2500);
    EXPECT_EQ(sale.balanceAfter, 1500);
    EXPECT_EQ(sale.notes, std::optional<QString>(u"Credit sale INV-7"_s));
    EXPECT_EQ(sale.referenceType, std::optional<QString>(u"sale"_s));
    EXPECT_EQ(sale.referenceId, std::optional<QString>(u"sale-7"_s));
    EXPECT_FALSE(sale.userId.has_value()); // nobody signed in
    EXPECT_EQ(balanceOf(customer.id), 1500);
    // The customer row and the entry get the same time, so they can be matched exactly.
    EXPECT_EQ(customerRow(customer.id).value(u"updated_at"_s).toString(), dateParam(sale.createdAt));
}

// A balance pushed past 2^63 - 1 used to wrap round to a large negative one.
TEST_F(CustomerAccountTest, AnEntryThatWouldTakeTheBalanceBeyondTheMoneyRangeIsRefused)
{
    const Customer customer = addCustomer(u"Huda"_s);
    // Leaves room for exactly one more unit: adding 1 is accepted at the end of the test, while
    // adding 2 would reach kMoneyLimit itself and is refused.
    book(customer.id, kMoneyLimit - 2);
    // The second amount would overflow qint64 if it were added before being checked. The third
    // would land on the negative side, at -kMoneyLimit - 2.
    const std::pair<qint64, const char*> cases[] = {
        {2, "just past the top"},
        {std::numeric_limits<qint64>::max(), "an amount that would wrap"},
        {-2 * kMoneyLimit, "an amount beyond the range itself"},
    };
    for (const auto& [amount, name] : cases) {
        try {
            book(customer.id, amount);
            ADD_FAILURE() << name;
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), u"The customer's balance is outside the supported range of amounts"_s)
                << name;
        }
    }
    // The refusals must leave both the balance and the ledger as the first booking left them.
    EXPECT_EQ(balanceOf(customer.id), kMoneyLimit - 2);
    EXPECT_EQ(entriesInWritingOrder(customer.id).size(), 1);
    book(customer.id, 1);
    EXPECT_EQ(balanceOf(customer.id), kMoneyLimit - 1);
}

TEST_F(CustomerAccountTest, SignedInUserIsRecordedOnTheEntry)
{
    const User admin = owner();
    const Customer customer = addCustomer(u"Rami"_s);
    // This form takes the open transaction, the actor and the time from its caller, so the user on
    // the entry is the one passed in here.
    const CustomerTransaction entry = test::await(repo.db().transaction([&](Connection& tx) {
        return CustomerRepository::addTransaction(tx,
            {.customerId = customer.id, .amount = 5, .type = u"adjustment"_s}, actorForUser(admin), nowIso());
    }));
    EXPECT_EQ(entry.userId, std::optional<QString>(admin.id));
    EXPECT_EQ(entriesInWritingOrder(customer.id).first().userId, std::optional<QString>(admin.id));
}

TEST_F(CustomerAccountTest, RefusedBookingsWriteNothing)
{
    const Customer customer = addCustomer(u"Lina"_s);
    book(customer.id, 400);
    const int auditBefore = auditCount();
    const int eventsBefore = static_cast<int>(events.size());

    // The customer id is checked even though the amount and the type are fine, and the message
    // names the id.
    EXPECT_EQ(test::messageOf<NotFoundException>([&] {
        test::await(repo.addTransaction({.customerId = u"nope"_s, .amount = 100, .type = u"payment"_s}));
    }),
        u"Customer nope not found"_s);
    // The type is not one the ledger accepts. Only std::exception is expected, so the test does
    // not depend on which layer refuses it.
    EXPECT_THROW(
        test::await(repo.addTransaction({.customerId = customer.id, .amount = 100, .type = u"gift"_s})),
        std::exception);

    EXPECT_EQ(balanceOf(customer.id), 400);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(auditCount(), auditBefore);
    // Listeners must not hear of a change that never took place.
    EXPECT_EQ(events.size(), eventsBefore);
}

TEST_F(CustomerAccountTest, AloneItAuditsAndAnnouncesOnceInsideACallersTransactionNeither)
{
    const Customer customer = addCustomer(u"Nour"_s);
    book(customer.id, 1500, u"credit_sale"_s);
    // Drops the event of the first booking, so that the list compared below holds just the
    // payment's. The audit rows are not cleared, hence two of them.
    events.clear();
    book(customer.id, -1500, u"payment"_s);

    const QList<AuditLogEntry> audit = auditRows(u"customer_transaction.create"_s);
    ASSERT_EQ(audit.size(), 2);
    // The text shows the signed amount and the balance after it: 1500 - 1500 = 0.
    EXPECT_EQ(audit.last().details, std::optional<QString>(u"Customer payment of -1500 → balance 0"_s));
    EXPECT_EQ(audit.last().entity, std::optional<QString>(u"customer"_s));
    EXPECT_EQ(audit.last().entityId, std::optional<QString>(customer.id));
    EXPECT_EQ(eventsOf(DataDomain::customers),
        QList<DataChangeEvent>({{DataDomain::customers, u"customer_transaction.create"_s, customer.id}}));
    EXPECT_EQ(balanceOf(customer.id), 0);

    events.clear();
    // The caller owns the document here, so auditing and announcing are left to it. The audit
    // count stays at 2 and no event arrives even after the transaction has committed.
    test::await(repo.db().transaction([&](Connection& tx) {
        CustomerRepository::addTransaction(
            tx, {.customerId = customer.id, .amount = 900, .type = u"credit_sale"_s}, Actor{}, nowIso());
        CustomerRepository::addLoyaltyPoints(tx, customer.id, 3, Actor{}, nowIso());
    }));
    EXPECT_EQ(balanceOf(customer.id), 900);
    EXPECT_EQ(pointsOf(customer.id), 3);
    EXPECT_EQ(auditRows(u"customer_transaction.create"_s).size(), 2);
    EXPECT_TRUE(auditRows(u"customer.update"_s).isEmpty());
    EXPECT_TRUE(events.isEmpty());

    // A later step of the caller's document fails: the entry and the points go with it.
    EXPECT_THROW(test::await(repo.db().transaction([&](Connection& tx) {
        CustomerRepository::addTransaction(
            tx, {.customerId = customer.id, .amount = 100, .type = u"credit_sale"_s}, Actor{}, nowIso());
        CustomerRepository::addLoyaltyPoints(tx, customer.id, 3, Actor{}, nowIso());
        // An exception that leaves the lambda rolls back the whole transaction and reaches the
        // awaiting test.
        throw std::runtime_error("the sale failed");
    })),
        std::runtime_error);
    EXPECT_EQ(balanceOf(customer.id), 900);
    EXPECT_EQ(pointsOf(customer.id), 3);
    // The three are the sale, its payment and the 900; the 100 is gone.
    EXPECT_EQ(entriesInWritingOrder(customer.id).size(), 3);
}

TEST_F(CustomerAccountTest, EntriesListNewestFirstAndTiesInReverseWritingOrder)
{
    const Customer customer = addCustomer(u"Maya"_s);
    book(customer.id, 1); // earlier than the three below
    // One shared time for all three entries means that the time alone cannot order them, and
    // paging needs a fixed order so that no entry is repeated or skipped.
    const QStringList sameTime = test::await(repo.db().transaction([&](Connection& tx) {
        const QString now = nowIso();
        QStringList ids;
        for (qint64 amount : {10, 20, 30}) {
            ids << CustomerRepository::addTransaction(
                tx, {.customerId = customer.id, .amount = amount, .type = u"adjustment"_s}, Actor{}, now)
                       .id;
        }
        return ids;
    }));
    // With two entries to a page, the first page holds 30 and 20, and the second holds 10 and the
    // earlier 1.
    const PagedResult<CustomerTransaction> first = test::await(repo.listTransactions(customer.id, 2, 1));
    const PagedResult<CustomerTransaction> second = test::await(repo.listTransactions(customer.id, 2, 2));
    EXPECT_EQ(first.total, 4);
    ASSERT_EQ(first.items.size(), 2);
    ASSERT_EQ(second.items.size(), 2);
    EXPECT_EQ(first.items[0].id, sameTime[2]);
    EXPECT_EQ(first.items[1].id, sameTime[1]);
    EXPECT_EQ(second.items[0].id, sameTime[0]);
    EXPECT_EQ(second.items[1].amount, 1);
    // The newest entry carries the whole sum: 1 + 10 + 20 + 30 = 61.
    EXPECT_EQ(first.items[0].balanceAfter, 61);
}

TEST_F(CustomerAccountTest, LoyaltyRefusalsChangeNothing)
{
    const Customer customer = addCustomer(u"Yara"_s);
    test::await(repo.addLoyaltyPoints(customer.id, 40));
    const int auditBefore = auditCount();
    struct Case {
        std::function<void()> run;
        QString message;
    };
    // The table covers amounts of zero and below, a redemption one point above the 40 held, and an
    // unknown customer for both operations.
    const Case cases[] = {
        {[&] { test::await(repo.addLoyaltyPoints(customer.id, 0)); },
            u"Loyalty points to add must be positive"_s},
        {[&] { test::await(repo.addLoyaltyPoints(customer.id, -5)); },
            u"Loyalty points to add must be positive"_s},
        {[&] { test::await(repo.redeemLoyaltyPoints(customer.id, 0)); },
            u"Points to redeem must be positive"_s},
        {[&] { test::await(repo.redeemLoyaltyPoints(customer.id, 41)); },
            u"Insufficient loyalty points: has 40, requested 41"_s},
        {[&] { test::await(repo.addLoyaltyPoints(u"nope"_s, 5)); }, u"Customer nope not found"_s},
        {[&] { test::await(repo.redeemLoyaltyPoints(u"nope"_s, 5)); }, u"Customer nope not found"_s},
    };
    for (const Case& c : cases) {
        // Catches the common base class so that one loop can serve validation and not-found
        // errors; the exact types are checked after it.
        EXPECT_EQ(test::messageOf<AppException>(c.run), c.message);
        EXPECT_EQ(pointsOf(customer.id), 40) << c.message.toStdString();
    }
    EXPECT_EQ(auditCount(), auditBefore);
    EXPECT_THROW(test::await(repo.addLoyaltyPoints(customer.id, 0)), ValidationException);
    EXPECT_THROW(test::await(repo.redeemLoyaltyPoints(u"nope"_s, 1)), NotFoundException);
}

TEST_F(CustomerAccountTest, LoyaltyChangesAreAuditedWhenAlone)
{
    const Customer customer = addCustomer(u"Dana"_s);
    // The amounts differ so that the audit rows can be told apart: 5 + 35 gives 40, and redeeming
    // 5 and 35 brings it to exactly 0, which is allowed.
    test::await(repo.addLoyaltyPoints(customer.id, 5));
    test::await(repo.addLoyaltyPoints(customer.id, 35));
    test::await(repo.redeemLoyaltyPoints(customer.id, 5));
    test::await(repo.redeemLoyaltyPoints(customer.id, 35));
    EXPECT_EQ(pointsOf(customer.id), 0);

    const QList<AuditLogEntry> audit = auditRows(u"customer.update"_s);
    // One row for each call, in the order of the calls, so index 2 is the first redemption.
    ASSERT_EQ(audit.size(), 4);
    EXPECT_EQ(audit[0].details, std::optional<QString>(u"Added 5 loyalty points"_s));
    EXPECT_EQ(audit[2].details, std::optional<QString>(u"Redeemed 5 loyalty points"_s));
    EXPECT_EQ(audit[2].entityId, std::optional<QString>(customer.id));
    EXPECT_EQ(eventsOf(DataDomain::customers).last(),
        (DataChangeEvent{DataDomain::customers, u"customer.update"_s, customer.id}));

    // The addition does not look at the active flag.
    test::await(repo.deactivate(customer.id));
    test::await(repo.addLoyaltyPoints(customer.id, 2));
    EXPECT_EQ(pointsOf(customer.id), 2);
}

TEST_F(CustomerAccountTest, ConcurrentAdditionsAndBookingsAllCount)
{
    const Customer customer = addCustomer(u"Sami"_s);
    std::vector<QCoro::Task<>> tasks;
    // Two hundred jobs are started before the first is awaited, additions and bookings taking
    // turns on the same customer row.
    for (int i = 0; i < 100; ++i) {
        tasks.push_back(repo.addLoyaltyPoints(customer.id, 1));
        tasks.push_back(
            repo.addTransaction({.customerId = customer.id, .amount = 1, .type = u"credit_sale"_s}));
    }
    test::await(allAtOnce(std::move(tasks)));
    EXPECT_EQ(pointsOf(customer.id), 100);
    EXPECT_EQ(balanceOf(customer.id), 100);
    const QList<CustomerTransaction> entries = entriesInWritingOrder(customer.id);
    ASSERT_EQ(entries.size(), 100);
    for (int i = 0; i < entries.size(); ++i) {
        // If two bookings had read the same starting balance, a value would show up twice here. An
        // unbroken run from 1 to 100 proves that they were applied one after another.
        EXPECT_EQ(entries[i].balanceAfter, i + 1);
    }
}

// Random account activity against a model of what each customer owes and holds.
TEST_F(CustomerAccountTest, BalancesAndPointsAddUpOverARandomSequence)
{
    const QString types[] = {u"credit_sale"_s, u"payment"_s, u"adjustment"_s, u"return_credit"_s};
    QList<Customer> customers;
    for (const QString& name : {u"One"_s, u"Two"_s, u"Three"_s}) {
        customers << addCustomer(name);
    }
    // The model: signed sums for each customer, where a missing key reads as 0. It is changed only
    // for steps that must succeed.
    std::map<QString, qint64> owed;
    std::map<QString, qint64> points;
    // The draws below use the generator with a plain remainder, so the fixed seed gives the same
    // steps on every platform.
    std::mt19937 random(20261216);
    // Runs a step that must throw and makes sure that it added neither an audit row nor a ledger
    // entry.
    const auto expectRefused = [&](const std::function<void()>& run) {
        const int audits = auditCount();
        const int entries = entryCount();
        EXPECT_THROW(run(), std::exception);
        EXPECT_EQ(auditCount(), audits);
        EXPECT_EQ(entryCount(), entries);
    };

    for (int step = 0; step < 150; ++step) {
        const QString id = customers[static_cast<int>(random() % customers.size())].id;
        // Lies between -5000 and 4999, so balances move both ways and can fall below zero.
        const qint64 amount = static_cast<qint64>(random() % 10'000) - 5'000;
        switch (random() % 7) {
        // Two of the seven values lead here, which makes ordinary bookings the most frequent step.
        case 0:
        case 1:
            book(id, amount, types[random() % 4]);
            owed[id] += amount;
            break;
        case 2:
            // Pays off exactly what is owed. The step is skipped when the balance is zero or the
            // shop owes the customer.
            if (owed[id] > 0) {
                book(id, -owed[id], u"payment"_s);
                owed[id] = 0;
            }
            break;
        case 3: {
            // Five bookings for one customer are started together. The model needs only their sum,
            // so it does not matter in which order they are stored.
            std::vector<QCoro::Task<>> tasks;
            for (int i = 0; i < 5; ++i) {
                const qint64 part = static_cast<qint64>(random() % 2'000) - 500;
                tasks.push_back(
                    repo.addTransaction({.customerId = id, .amount = part, .type = types[i % 4]}));
                owed[id] += part;
            }
            test::await(allAtOnce(std::move(tasks)));
            break;
        }
        case 4: {
            const qint64 add = static_cast<qint64>(random() % 6); // 0 is refused
            if (add == 0) {
                expectRefused([&] { test::await(repo.addLoyaltyPoints(id, add)); });
            } else {
                test::await(repo.addLoyaltyPoints(id, add));
                points[id] += add;
            }
            break;
        }
        case 5: {
            // Draws from 0 to three above the points held; with 10 points that is 0 to 13, of
            // which 0 and 11 to 13 must be refused. The added 4 also keeps the divisor above zero
            // for a customer without points.
            const qint64 redeem = static_cast<qint64>(random() % static_cast<unsigned>(points[id] + 4));
            if (redeem == 0 || redeem > points[id]) {
                expectRefused([&] { test::await(repo.redeemLoyaltyPoints(id, redeem)); });
            } else {
                test::await(repo.redeemLoyaltyPoints(id, redeem));
                points[id] -= redeem;
            }
            break;
        }
        default:
            // Refused for one of two reasons: the customer does not exist, or the type is not in
            // the list above.
            if (random() % 2) {
                expectRefused([&] { book(u"missing"_s, amount); });
            } else {
                expectRefused([&] { book(id, amount, u"refund"_s); });
            }
        }
    }

    // The ledger, the stored balance and the model are three separate accounts of the same steps,
    // so an error in one of them shows up as a difference.
    for (const Customer& customer : customers) {
        const QList<CustomerTransaction> entries = entriesInWritingOrder(customer.id);
        qint64 running = 0;
        for (const CustomerTransaction& entry : entries) {
            running += entry.amount;
            EXPECT_EQ(entry.balanceAfter, running);
        }
        const Customer stored = *test::await(repo.getById(customer.id));
        EXPECT_EQ(stored.creditBalance, owed[customer.id]);
        EXPECT_EQ(stored.creditBalance, running);
        const PagedResult<CustomerTransaction> newest = test::await(repo.listTransactions(customer.id, 1, 1));
        // A customer that no booking reached has an empty page, and first() must not be called on
        // an empty list.
        if (!entries.isEmpty()) {
            EXPECT_EQ(newest.items.first().balanceAfter, stored.creditBalance);
        }
        EXPECT_EQ(stored.loyaltyPoints, points[customer.id]);
        EXPECT_GE(stored.loyaltyPoints, 0);
    }
}

} // namespace
} // namespace zavod
