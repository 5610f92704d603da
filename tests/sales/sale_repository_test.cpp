/*
 * Follows the creation of a sale from draft to committed rows: stock, movements, credit, loyalty
 * points, audit entry and change events. Tests build a draft with the fixture's helpers, create
 * it, then read the tables with plain SQL so that the result does not depend on the repository's
 * own reads. For failures they take a snapshot of the written state beforehand and demand the same
 * state afterwards, with no event sent. The hook that runs inside the transaction is tested for
 * both success and failure.
 */
#include "core/errors.h"
#include "sales/sales_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SaleRepositoryTest : public test::SalesTest {
protected:
    // The stock is part of the tests: ten colas leave room for several sales, while two packs of
    // chips are few enough to sell out or overdraw.
    void SetUp() override
    {
        SalesTest::SetUp();
        cola = addProduct(u"Cola"_s, 10, 1000);
        chips = addProduct(u"Chips"_s, 2, 500);
        huda = addCustomer(u"Huda"_s);
    }

    // Sorted by rowid, so the movements line up with the lines of the sale in the order they were
    // written.
    ValueRows movements()
    {
        return rows(
            u"SELECT product_id, variant_id, type, qty, stock_after, reference_type, reference_id, user_id "
            "FROM stock_movements ORDER BY rowid"_s);
    }

    Product cola;
    Product chips;
    Customer huda;
};

// Three colas at 1000 and two chips at 500 make 4000, less 100 makes 3900. The chips go from 2 to
// exactly 0, which is still allowed.
TEST_F(SaleRepositoryTest, SaleWritesItsRowsAndLowersTheStockOfEveryLine)
{
    const User cashier = createUser(u"mona"_s, UserRole::cashier);
    // The person signed in differs from the cashier named in the draft, so the test can tell which
    // of them each row records.
    test::await(session().signInWithPassword(u"mona"_s, u"secret1"_s));
    const Sale sale = create(paidInCash({line(cola, 3, 1000), line(chips, 2, 500, 100)}));

    EXPECT_EQ(sale.subtotal, 4000);
    EXPECT_EQ(sale.discountAmount, 100);
    EXPECT_EQ(sale.total, 3900);
    EXPECT_EQ(sale.paidAmount, 3900);
    EXPECT_EQ(sale.status, u"completed"_s);
    // The sale keeps the cashier of the draft, whereas the stock movement further down carries the
    // signed-in user.
    EXPECT_EQ(sale.userId, cashierId);
    EXPECT_DOUBLE_EQ(stockOf(cola.id), 7);
    EXPECT_DOUBLE_EQ(stockOf(chips.id), 0);
    const ValueRows moved = movements();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].value(u"product_id"_s).toString(), cola.id);
    EXPECT_EQ(moved[0].value(u"type"_s).toString(), u"sale"_s);
    // Goods going out have a negative quantity, and stock_after holds the level once it is
    // applied: 10 - 3 = 7.
    EXPECT_DOUBLE_EQ(moved[0].value(u"qty"_s).toDouble(), -3);
    EXPECT_DOUBLE_EQ(moved[0].value(u"stock_after"_s).toDouble(), 7);
    EXPECT_EQ(moved[0].value(u"reference_type"_s).toString(), u"sale"_s);
    EXPECT_EQ(moved[0].value(u"reference_id"_s).toString(), sale.id);
    EXPECT_TRUE(moved[0].value(u"variant_id"_s).isNull());
    EXPECT_EQ(moved[0].value(u"user_id"_s).toString(), cashier.id);
    EXPECT_EQ(moved[1].value(u"product_id"_s).toString(), chips.id);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sale_items WHERE sale_id = ?"_s, {sale.id}).toInt(), 2);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sale_payments WHERE sale_id = ?"_s, {sale.id}).toInt(), 1);
    // Nothing was bought on credit, so no customer account is touched.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM customer_transactions"_s).toInt(), 0);
}

TEST_F(SaleRepositoryTest, AuditEntryFollowsTheCommitThenTheSalesAndStockEvents)
{
    const Sale sale = create(paidInCash({line(cola, 1, 1000), line(chips, 1, 500)}));

    const QList<AuditLogEntry> audit = auditRows(u"sale.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details,
        std::optional<QString>(u"Invoice "_s + sale.invoiceNo + u", total 1500, 2 item(s)"_s));
    EXPECT_EQ(audit.first().entity, std::optional<QString>(u"sale"_s));
    EXPECT_EQ(audit.first().entityId, std::optional<QString>(sale.id));
    // The order counts, as the lists are compared whole: sales first, then stock, both with the id
    // of the sale. There is no customers event because the sale has no customer.
    const QList<DataChangeEvent> expected
        = {{DataDomain::sales, u"sale.create"_s, sale.id}, {DataDomain::stock, u"sale.create"_s, sale.id}};
    EXPECT_EQ(changeEvents(), expected);
}

// The cola line could be sold, but the chips line asks for 3 of 2. One short line must undo the
// whole sale, the good line included.
TEST_F(SaleRepositoryTest, LineOverStockRollsEverythingBack)
{
    test::SaleDraft sale = draft({line(cola, 1, 1000), line(chips, 3, 500)}, huda.id);
    // Credit and a loyalty rate are set up so that the customer's balance and points would change
    // too if anything were kept.
    sale.payments = {payment(u"cash"_s, 1000), payment(u"credit"_s, 1500)};
    setSetting(u"loyalty_points_per_currency"_s, u"1"_s);
    // Taken after the setting is written, so that only the failed sale could make a difference.
    const test::WrittenState before = writtenState();

    const QString message = test::messageOf<ValidationException>([&] { create(sale); });

    EXPECT_TRUE(message.startsWith(u"Insufficient stock for \"Chips\""_s)) << message.toStdString();
    EXPECT_EQ(writtenState(), before);
    EXPECT_DOUBLE_EQ(stockOf(cola.id), 10);
    EXPECT_TRUE(auditRows(u"sale.create"_s).isEmpty());
    EXPECT_TRUE(changeEvents().isEmpty());
}

// Of the 2000 due, 500 is paid in cash and 1500 goes on the account, so only 1500 is booked and
// the balance rises from 0 to 1500.
TEST_F(SaleRepositoryTest, CreditPartIsBookedOnTheCustomersAccount)
{
    test::SaleDraft sale = draft({line(cola, 2, 1000)}, huda.id);
    sale.payments = {payment(u"cash"_s, 500), payment(u"credit"_s, 1500)};

    const Sale stored = create(sale);

    const ValueRows entries = rows(u"SELECT customer_id, type, amount, balance_after, notes, reference_type, "
                                   "reference_id FROM customer_transactions"_s);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value(u"customer_id"_s).toString(), huda.id);
    EXPECT_EQ(entries[0].value(u"type"_s).toString(), u"credit_sale"_s);
    EXPECT_EQ(entries[0].value(u"amount"_s).toLongLong(), 1500);
    EXPECT_EQ(entries[0].value(u"balance_after"_s).toLongLong(), 1500);
    EXPECT_EQ(entries[0].value(u"notes"_s).toString(), u"Credit sale "_s + stored.invoiceNo);
    EXPECT_EQ(entries[0].value(u"reference_type"_s).toString(), u"sale"_s);
    EXPECT_EQ(entries[0].value(u"reference_id"_s).toString(), stored.id);
    EXPECT_EQ(scalar(u"SELECT credit_balance FROM customers WHERE id = ?"_s, {huda.id}).toLongLong(), 1500);
    // The credit part counts as paid on the sale itself; what is owed is kept on the customer's
    // account.
    EXPECT_EQ(stored.paidAmount, 2000);
    const QList<DataChangeEvent> customers = eventsOf(DataDomain::customers);
    ASSERT_EQ(customers.size(), 1);
    // This event carries the customer's id, unlike the sales and stock events, which carry the id
    // of the sale.
    EXPECT_EQ(customers.first(), (DataChangeEvent{DataDomain::customers, u"sale.create"_s, huda.id}));
    EXPECT_EQ(changeEvents().last().domain, DataDomain::customers);
}

// An amount of 1000 at a rate of 0.5 gives 5 points, so the rate applies to whole currency units
// of 100. A customers event is sent only when the customer's row really changed: a rate of 0 sends
// none.
TEST_F(SaleRepositoryTest, LoyaltyPointsGoToTheSalesCustomer)
{
    struct Case {
        QString rate;
        bool withCustomer;
        qint64 points;
        bool customersEvent;
    };
    const Case cases[] = {
        {u"0.5"_s, true, 5, true},
        {u"0"_s, true, 0, false},
        {u"0.5"_s, false, 0, false},
    };
    for (const Case& c : cases) {
        setSetting(u"loyalty_points_per_currency"_s, c.rate);
        // A fresh customer in each round starts without points, so the rounds do not add up.
        const Customer customer = addCustomer(u"Customer "_s + c.rate);
        // Drops what the previous round and the set-up of this one may have sent, leaving only the
        // events of the sale below.
        events.clear();
        create(paidInCash({line(cola, 1, 1000)}, c.withCustomer ? std::optional(customer.id) : std::nullopt));
        EXPECT_EQ(scalar(u"SELECT loyalty_points FROM customers WHERE id = ?"_s, {customer.id}).toLongLong(),
            c.points)
            << c.rate.toStdString() << (c.withCustomer ? " with" : " without") << " customer";
        EXPECT_EQ(eventsOf(DataDomain::customers).size(), c.customersEvent ? 1 : 0) << c.rate.toStdString();
    }
}

// In binary floating point 0.29 * 100 comes out just below 29, so simply cutting off the fraction
// would give 28 points.
TEST_F(SaleRepositoryTest, PointsOfAHundredAtRate029AreTwentyNine)
{
    setSetting(u"loyalty_points_per_currency"_s, u"0.29"_s);
    const Product basket = addProduct(u"Basket"_s, 5, 10000);
    create(paidInCash({line(basket, 1, 10000)}, huda.id));
    EXPECT_EQ(scalar(u"SELECT loyalty_points FROM customers WHERE id = ?"_s, {huda.id}).toLongLong(), 29);
}

// A variant has its own stock and the product holds the sum over its variants. Selling two has to
// lower both from 5 to 3, or the two would drift apart.
TEST_F(SaleRepositoryTest, VariantLineLowersTheVariantStock)
{
    const Product coffee = addProduct(u"Coffee"_s, 0, 300);
    const QString large = newId();
    test::await(repo.db().run([&](Connection& c) {
        const QString now = nowIso();
        c.insert(u"product_variants"_s,
            {{u"id"_s, large}, {u"product_id"_s, coffee.id}, {u"name"_s, u"Large"_s},
                {u"option_values_json"_s, u"[]"_s}, {u"sale_price"_s, 400}, {u"stock_qty"_s, 5.0},
                {u"created_at"_s, now}, {u"updated_at"_s, now}});
        // With a single variant, the product's stock has to equal that of the variant before the
        // sale.
        c.update(u"products"_s, {{u"has_variants"_s, 1}, {u"stock_qty"_s, 5.0}}, u"id = ?"_s, {coffee.id});
    }));
    SaleItem item = line(coffee, 2, 400);
    item.variantId = large;
    item.variantName = u"Large"_s;

    create(paidInCash({item}));

    EXPECT_DOUBLE_EQ(scalar(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {large}).toDouble(), 3);
    EXPECT_DOUBLE_EQ(stockOf(coffee.id), 3);
    EXPECT_EQ(movements().first().value(u"variant_id"_s).toString(), large);
}

TEST_F(SaleRepositoryTest, TheSaleItGivesBackIsTheRowAsStored)
{
    // The repository hands back the sale it wrote without reading it again: every field must be
    // what a later read of the row gives.
    struct Case {
        const char* name;
        // A function and not a finished draft, so each draft is built when its turn comes.
        std::function<test::SaleDraft()> make;
    };
    const Case cases[] = {
        {"cash, no customer", [&] { return paidInCash({line(cola, 1, 1000)}); }},
        {"a customer, change, empty notes and an order type",
            [&] {
                test::SaleDraft d = paidInCash({line(cola, 2, 1000), line(chips, 1, 500, 50)}, huda.id);
                d.payments = {payment(u"cash"_s, 3000)};
                d.sale.paidAmount = 3000;
                // Two colas and one pack of chips less 50 come to 2450, so 3000 in cash gives 550
                // in change.
                d.sale.changeAmount = 3000 - d.sale.total;
                // A set but null string is the awkward case: the sale handed back must show
                // whatever the stored column reads as.
                d.sale.notes = QString();
                d.sale.orderType = u"takeaway"_s;
                return d;
            }},
        {"a taxed line, whose tax comes off the stored sale",
            [&] {
                SaleItem taxed = line(cola, 1, 1000);
                taxed.taxRate = 0.1;
                taxed.taxAmount = 100;
                taxed.lineTotal += 100;
                test::SaleDraft d = draft({taxed});
                d.sale.taxAmount = 100;
                d.sale.total += 100;
                // The draft's total is 1100 with tax, but the tax comes off before storing, so the
                // payment has to match the 1000 that remains.
                d.payments = {payment(u"card"_s, d.sale.total - d.sale.taxAmount)};
                d.sale.notes = u"Paid by card"_s;
                return d;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sale given = create(c.make());
        EXPECT_EQ(test::await(repo.getById(given.id)), given);
    }
}

// The hook receives the same connection as the sale's own writes, so it sees rows that are not yet
// committed.
TEST_F(SaleRepositoryTest, TransactionHookRunsLastWithTheSavedSale)
{
    std::optional<Sale> seen;
    // Starts at -1 so that a hook that never ran can be told from one that found no rows.
    int linesSeen = -1;
    const SaleTransactionHook hook = [&seen, &linesSeen](Connection& tx, const Sale& sale) {
        seen = sale;
        // Counts the payments: finding one proves that they were written before the hook was
        // called.
        Result result = tx.select(u"SELECT COUNT(*) AS n FROM sale_payments WHERE sale_id = ?"_s, {sale.id});
        linesSeen = static_cast<int>(BaseRepository::firstIntOrZero(result, u"n"));
    };
    const Sale stored = test::await(repo.createSale(
        {line(cola, 1, 1000)}, {payment(u"cash"_s, 1000)}, draft({line(cola, 1, 1000)}).sale, hook));

    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, stored);
    // The number is given out before the hook runs, so a hook can refer to the invoice.
    EXPECT_FALSE(seen->invoiceNo.isEmpty());
    EXPECT_EQ(linesSeen, 1);
}

// An exception from the hook cancels the sale and reaches the caller with its type and text
// unchanged, so the caller can react to its own error.
TEST_F(SaleRepositoryTest, FailingHookRollsTheSaleBackWithItsOwnError)
{
    test::SaleDraft sale = draft({line(cola, 2, 1000)}, huda.id);
    // Paid wholly on credit, so stock and the customer's account are both among the things to be
    // rolled back.
    sale.payments = {payment(u"credit"_s, 2000)};
    const test::WrittenState before = writtenState();
    const SaleTransactionHook hook = [](Connection&, const Sale&) {
        throw ConflictException(u"The order was changed on another device"_s);
    };

    const QString message = test::messageOf<ConflictException>(
        [&] { test::await(repo.createSale(sale.items, sale.payments, sale.sale, hook)); });

    EXPECT_EQ(message, u"The order was changed on another device"_s);
    EXPECT_EQ(writtenState(), before);
    EXPECT_TRUE(auditRows(u"sale.create"_s).isEmpty());
    EXPECT_TRUE(changeEvents().isEmpty());
}

// The customer id is new and belongs to no row. The test leaves the kind of exception open and
// insists only that nothing stays behind and no event goes out.
TEST_F(SaleRepositoryTest, MissingCustomerRollsTheSaleBack)
{
    test::SaleDraft sale = draft({line(cola, 1, 1000)}, newId());
    sale.payments = {payment(u"credit"_s, 1000)};
    const test::WrittenState before = writtenState();

    EXPECT_ANY_THROW(create(sale));

    EXPECT_EQ(writtenState(), before);
    EXPECT_TRUE(changeEvents().isEmpty());
}

} // namespace
} // namespace zavod
