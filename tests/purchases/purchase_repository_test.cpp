/*
 * Runs the purchase repository against the fixture's database and checks what each write leaves
 * behind: purchase and item rows, stock and its movements, product and variant costs, the
 * supplier's account, audit rows and change events. SetUp gives every test two products and one
 * supplier, and the tests then create, pay, cancel or list purchases and read the results back
 * through the repository or plain SQL. Tests of refused calls compare a table snapshot taken
 * before the call with one taken after it. Events pile up within a test, so a check on one step
 * notes the count first or looks only at the tail.
 */
#include "core/clock.h"
#include "purchases/purchases_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Holds the records that the expected numbers in the tests start from: rice with 10 in stock at
// cost 100, oil with none at cost 400, and a supplier. A change to these values shifts sums all
// through the file.
class PurchaseRepositoryTest : public test::PurchasesTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the add helpers used below are inherited from it.
        PurchasesTest::SetUp();
        rice = addProduct(u"Rice"_s, 10, 100);
        oil = addProduct(u"Oil"_s, 0, 400);
        acme = addSupplier(u"Acme"_s);
    }

    // A purchase of 10 rice at 1000 (total 10000) from Acme with `paid` paid.
    Purchase recordRice(qint64 paid, const std::optional<QString>& supplierId)
    {
        const QList<PurchaseItem> lines{line(rice.id, 10, 1000)};
        return create(lines, purchaseOf(lines, supplierId, paid));
    }

    // Ordering by rowid returns the movements as they were written, so an index follows the order
    // of the purchase lines and last() is the newest movement.
    ValueRows movementsOf(const QString& productId)
    {
        return rows(u"SELECT * FROM stock_movements WHERE product_id = ? ORDER BY rowid"_s, {productId});
    }

    // A purchase with `total` and `paid` whose supplier then holds `balance`.
    Purchase withBalance(qint64 total, qint64 paid, qint64 balance)
    {
        // One unit of oil priced at `total` makes the purchase total equal that amount without
        // further arithmetic.
        const QList<PurchaseItem> lines{line(oil.id, 1, total)};
        const Purchase p = create(lines, purchaseOf(lines, acme.id, paid));
        // Recording already credits the unpaid part, so the balance is overwritten afterwards.
        // With total 1000 and paid 400 the account would hold 600; setting 250 gives a supplier
        // who is owed less than the purchase still has open.
        setBalance(acme.id, balance);
        return p;
    }

    Product rice;
    Product oil;
    Supplier acme;
};

// Follows one credit purchase through everything it writes, with a fractional quantity so that
// rounding shows in the sums.
TEST_F(PurchaseRepositoryTest, RecordingRaisesStockSetsCostsAndCreditsTheUnpaidPart)
{
    const QList<PurchaseItem> lines{line(rice.id, 4, 120), line(oil.id, 2.5, 333)};
    Purchase draft = purchaseOf(lines, acme.id, 200);
    draft.invoiceRef = u"A-77"_s;
    draft.notes = u"Fragile"_s;
    const Purchase stored = create(lines, draft);

    EXPECT_EQ(stored.purchaseNo.left(4), u"PUR-"_s);
    // Rice gives 4 * 120 = 480. Oil gives 2.5 * 333 = 832.5, which is rounded up to 833 before the
    // line totals are added.
    EXPECT_EQ(stored.subtotal, 480 + 833);
    EXPECT_EQ(stored.total, 1313);
    EXPECT_EQ(stored.paidAmount, 200);
    EXPECT_EQ(stored.status, u"received"_s);
    EXPECT_EQ(stored.invoiceRef, draft.invoiceRef);
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
    // What create returned must equal what is read back, field by field, so nothing may be altered
    // or lost on the way to the table.
    EXPECT_EQ(test::await(purchases.getById(stored.id)), stored);

    const QList<PurchaseItem> items = test::await(purchases.listItems(stored.id));
    ASSERT_EQ(items.size(), 2);
    // The lines keep the ids they came with and their order, while the purchase id and the
    // creation time are taken from the stored purchase.
    EXPECT_EQ(items[0].id, lines[0].id);
    EXPECT_EQ(items[1].id, lines[1].id);
    EXPECT_EQ(items[1].purchaseId, stored.id);
    EXPECT_EQ(items[1].createdAt, stored.createdAt);
    EXPECT_DOUBLE_EQ(items[1].qty, 2.5);

    // Rice had 10 in stock and gains 4; oil started at zero. Each product's cost becomes the unit
    // cost of its line.
    EXPECT_DOUBLE_EQ(stockOf(rice.id), 14);
    EXPECT_DOUBLE_EQ(stockOf(oil.id), 2.5);
    EXPECT_EQ(productCost(rice.id), 120);
    EXPECT_EQ(productCost(oil.id), 333);
    const ValueRows moved = movementsOf(oil.id);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].value(u"type"_s).toString(), u"purchase"_s);
    EXPECT_DOUBLE_EQ(moved[0].value(u"qty"_s).toDouble(), 2.5);
    EXPECT_EQ(moved[0].value(u"reference_type"_s).toString(), u"purchase"_s);
    EXPECT_EQ(moved[0].value(u"reference_id"_s).toString(), stored.id);

    const ValueRows entries = entriesOf(acme.id);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value(u"type"_s).toString(), u"purchase_credit"_s);
    // Only the unpaid part goes on the account: 1313 - 200 = 1113. As it is the first entry, the
    // balance is the same number.
    EXPECT_EQ(entries[0].value(u"amount"_s).toLongLong(), 1113);
    EXPECT_EQ(entries[0].value(u"notes"_s).toString(), u"Purchase "_s + stored.purchaseNo + u" on credit"_s);
    EXPECT_EQ(entries[0].value(u"reference_id"_s).toString(), stored.id);
    EXPECT_EQ(balanceOf(acme.id), 1113);

    const QList<AuditLogEntry> audit = auditRows(u"purchase.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details,
        std::optional<QString>(u"Purchase "_s + stored.purchaseNo + u", total 1313, 2 item(s)"_s));
    EXPECT_EQ(audit[0].entity, std::optional<QString>(u"purchase"_s));
    EXPECT_EQ(audit[0].entityId, std::optional<QString>(stored.id));
    const QString action = u"purchase.create"_s;
    // The order of the events is part of the check. The first three carry the purchase id, while
    // the supplier event carries the supplier's id.
    const QList<DataChangeEvent> expected{{DataDomain::purchases, action, stored.id},
        {DataDomain::stock, action, stored.id}, {DataDomain::products, action, stored.id},
        {DataDomain::suppliers, action, acme.id}};
    EXPECT_EQ(changeEvents(), expected);
}

// An account entry needs both a supplier and an unpaid amount; each case lacks one of the two.
TEST_F(PurchaseRepositoryTest, PaidOrWalkInPurchasesBookNothingOnAnAccount)
{
    struct Case {
        const char* label;
        bool withSupplier;
        qint64 paid;
    };
    const Case cases[] = {
        {"paid in full", true, 10000},
        {"walk-in unpaid", false, 0},
        {"walk-in part paid", false, 2500},
    };
    for (const Case& c : cases) {
        // Events from earlier cases stay in the list, so each case counts only those added after
        // this point.
        const qsizetype seen = changeEvents().size();
        const Purchase p
            = recordRice(c.paid, c.withSupplier ? std::optional<QString>(acme.id) : std::nullopt);
        EXPECT_EQ(p.supplierId.has_value(), c.withSupplier) << c.label;
        EXPECT_EQ(p.paidAmount, c.paid) << c.label;
        // This looks at all supplier events since the test began, which works because no case may
        // raise one.
        EXPECT_TRUE(eventsOf(DataDomain::suppliers).isEmpty()) << c.label;
        // The three events are those for purchases, stock and products.
        EXPECT_EQ(changeEvents().size() - seen, 3) << c.label;
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM supplier_transactions"_s).toInt(), 0);
    EXPECT_EQ(balanceOf(acme.id), 0);
}

// Tax sent with a purchase is dropped, and the paid amount is measured against the total that
// remains.
TEST_F(PurchaseRepositoryTest, TaxLeavesTheTotalBeforeThePaidAmountIsChecked)
{
    const QList<PurchaseItem> lines{line(rice.id, 10, 1000)};
    Purchase taxed = purchaseOf(lines, acme.id);
    taxed.taxAmount = 500;
    // The submitted total includes the tax: 10000 + 500. The stored purchase must come back with
    // 10000 and no tax.
    taxed.total = 10500;
    const Purchase stored = create(lines, taxed);
    EXPECT_EQ(stored.taxAmount, 0);
    EXPECT_EQ(stored.total, 10000);
    EXPECT_EQ(stored.subtotal, 10000);

    // A new id makes this a second purchase and not a repeat of the stored one.
    taxed.id = newId();
    // 10200 lies below the submitted 10500 but above the 10000 left without tax, so it is refused
    // only if the tax is removed before the check.
    taxed.paidAmount = 10200;
    const test::PurchaseTables before = tables();
    EXPECT_EQ(test::refusalOf<ValidationException>([&] { create(lines, taxed); }),
        u"Paid amount exceeds purchase total"_s);
    EXPECT_EQ(tables(), before);
}

// Each case breaks one thing in an otherwise valid purchase and expects its message, unchanged
// tables and no new event.
TEST_F(PurchaseRepositoryTest, RefusedPurchasesWriteNothing)
{
    // Adding a variant turns oil into a product with variations, so an oil line without a variant
    // becomes one of the faults below.
    const QString large = addVariant(oil.id, u"Large"_s, 0, 900, 400);
    struct Case {
        const char* label;
        // Gets the lines and the purchase by reference, so a case can break either of them just
        // before the call.
        std::function<void(QList<PurchaseItem>&, Purchase&)> change;
        QString message;
    };
    // Every ordered comparison with NaN is false, so a test such as qty <= 0 would let it through,
    // and infinity is greater than zero. Both need a check of their own in the repository.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"no lines", [](QList<PurchaseItem>& l, Purchase&) { l.clear(); },
            u"A purchase must contain at least one item"_s},
        {"negative tax", [](QList<PurchaseItem>&, Purchase& p) { p.taxAmount = -1; },
            u"Tax cannot be negative"_s},
        {"paid above total", [](QList<PurchaseItem>&, Purchase& p) { p.paidAmount = p.total + 1; },
            u"Paid amount exceeds purchase total"_s},
        {"negative paid", [](QList<PurchaseItem>&, Purchase& p) { p.paidAmount = -1; },
            u"Paid amount cannot be negative"_s},
        {"negative discount", [](QList<PurchaseItem>&, Purchase& p) { p.discountAmount = -1; },
            u"Discount cannot be negative"_s},
        {"qty 0 on line 2", [](QList<PurchaseItem>& l, Purchase&) { l[1].qty = 0; },
            u"Purchase qty must be positive"_s},
        {"qty -1 on line 2", [](QList<PurchaseItem>& l, Purchase&) { l[1].qty = -1; },
            u"Purchase qty must be positive"_s},
        {"qty NaN on line 2", [nan](QList<PurchaseItem>& l, Purchase&) { l[1].qty = nan; },
            u"Purchase qty must be positive"_s},
        {"qty infinite on line 2", [inf](QList<PurchaseItem>& l, Purchase&) { l[1].qty = inf; },
            u"Purchase qty must be positive"_s},
        {"no variant for a product with variants",
            [this](QList<PurchaseItem>& l, Purchase&) { l[1] = line(oil.id, 1, 400); },
            u"\"Oil\" has variations — choose one."_s},
        {"variant of another product",
            [this, large](
                QList<PurchaseItem>& l, Purchase&) { l[1] = line(rice.id, 1, 400, large, u"Large"_s); },
            u"This variant no longer exists."_s},
    };
    for (const Case& c : cases) {
        // Line 1 would raise rice's stock and set its cost, line 2 holds the fault.
        QList<PurchaseItem> lines{line(rice.id, 3, 555), line(oil.id, 1, 410, large, u"Large"_s)};
        // The purchase is built from the valid lines, worth 3 * 555 + 410 = 2075, before the case
        // changes anything.
        Purchase p = purchaseOf(lines, acme.id);
        c.change(lines, p);
        // Snapshot and event count are taken anew for each case, so a failure is reported under
        // the label of the case that caused it.
        const test::PurchaseTables before = tables();
        const qsizetype seen = changeEvents().size();
        EXPECT_EQ(test::refusalOf<AppException>([&] { create(lines, p); }), c.message) << c.label;
        EXPECT_EQ(tables(), before) << c.label;
        EXPECT_EQ(changeEvents().size(), seen) << c.label;
    }
    EXPECT_DOUBLE_EQ(stockOf(rice.id), 10);
    EXPECT_EQ(productCost(rice.id), 100);
}

// Lines for the same product are not merged: each one writes its own movement and sets the cost
// again, in line order.
TEST_F(PurchaseRepositoryTest, RepeatedProductAddsUpAndTheLaterCostWins)
{
    const QList<PurchaseItem> lines{line(rice.id, 2, 150), line(oil.id, 1, 400), line(rice.id, 3, 130)};
    create(lines, purchaseOf(lines, std::nullopt, 0));
    // 10 + 2 = 12 after the first rice line and 12 + 3 = 15 after the second, which the
    // stock_after values show step by step. The cost goes to 150 and then to 130.
    EXPECT_DOUBLE_EQ(stockOf(rice.id), 15);
    EXPECT_EQ(productCost(rice.id), 130);
    const ValueRows moved = movementsOf(rice.id);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_DOUBLE_EQ(moved[0].value(u"stock_after"_s).toDouble(), 12);
    EXPECT_DOUBLE_EQ(moved[1].value(u"stock_after"_s).toDouble(), 15);
}

// A variant purchase changes that variant's cost, while the product's own cost is copied from the
// variant with the lowest sale price, whichever variant was bought.
TEST_F(PurchaseRepositoryTest, VariantLineSetsTheVariantsCostAndTheProductFollowsItsCheapestVariant)
{
    const Product coffee = addProduct(u"Coffee"_s, 0);
    // Small sells at 300 and Large at 500, so Small decides the product's cost. Their stocks start
    // at 1 and 2.
    const QString small = addVariant(coffee.id, u"Small"_s, 1, 300, 150, true, 0);
    const QString large = addVariant(coffee.id, u"Large"_s, 2, 500, 250, true, 1);
    const auto variantCost = [this](const QString& id) {
        return scalar(u"SELECT cost_price FROM product_variants WHERE id = ?"_s, {id}).toLongLong();
    };

    const QList<PurchaseItem> lines{line(coffee.id, 5, 260, large, u"Large"_s)};
    create(lines, purchaseOf(lines, acme.id));
    EXPECT_EQ(variantCost(large), 260);
    EXPECT_EQ(variantCost(small), 150);
    EXPECT_DOUBLE_EQ(scalar(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {large}).toDouble(), 7);
    // The product's stock is the sum over its variants: 1 of Small and 2 + 5 = 7 of Large.
    EXPECT_DOUBLE_EQ(stockOf(coffee.id), 8);
    // Buying Large at 260 leaves the product at Small's cost of 150.
    EXPECT_EQ(productCost(coffee.id), 150);

    // Small stays the cheapest by price; its new cost is now the product's.
    const QList<PurchaseItem> again{line(coffee.id, 1, 90, small, u"Small"_s)};
    create(again, purchaseOf(again, acme.id));
    EXPECT_EQ(productCost(coffee.id), 90);
    // A purchase changes costs only; the sale price stays at Small's 300.
    EXPECT_EQ(scalar(u"SELECT sale_price FROM products WHERE id = ?"_s, {coffee.id}).toLongLong(), 300);
    const ValueRows moved = movementsOf(coffee.id);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[1].value(u"variant_id"_s).toString(), small);
}

// A payment moves the purchase and the supplier's account by the same amount, and touches the
// purchase alone when there is no supplier.
TEST_F(PurchaseRepositoryTest, PaymentRaisesThePaidAmountAndLowersTheSuppliersBalance)
{
    // 10000 - 1000 leaves 9000 on the account, so a payment of 250 takes it to 8750 and the paid
    // amount to 1250.
    const Purchase p = recordRice(1000, acme.id);
    const qsizetype seen = changeEvents().size();
    test::await(purchases.recordPayment(p.id, 250));

    const Purchase paid = *test::await(purchases.getById(p.id));
    EXPECT_EQ(paid.paidAmount, 1250);
    EXPECT_EQ(paid.paymentMethod, std::optional<QString>(u"cash"_s));
    EXPECT_GT(paid.updatedAt, p.updatedAt);
    EXPECT_EQ(balanceOf(acme.id), 8750);
    const ValueRow entry = entriesOf(acme.id).last();
    EXPECT_EQ(entry.value(u"type"_s).toString(), u"payment"_s);
    // Entries are signed: a payment is negative because it lowers what is owed.
    EXPECT_EQ(entry.value(u"amount"_s).toLongLong(), -250);
    EXPECT_EQ(entry.value(u"balance_after"_s).toLongLong(), 8750);
    EXPECT_EQ(entry.value(u"notes"_s).toString(), u"Payment for purchase "_s + p.purchaseNo);
    EXPECT_EQ(entry.value(u"reference_id"_s).toString(), p.id);
    const QList<AuditLogEntry> audit = auditRows(u"purchase.payment"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, std::optional<QString>(u"Payment of 250 for "_s + p.purchaseNo));
    const QString action = u"purchase.payment"_s;
    const QList<DataChangeEvent> expected{
        {DataDomain::purchases, action, p.id}, {DataDomain::suppliers, action, acme.id}};
    EXPECT_EQ(changeEvents().mid(seen), expected);

    // Without a supplier there is no account to lower, so even a payment of the full 10000 raises
    // just the purchase event.
    const Purchase walkIn = recordRice(0, std::nullopt);
    const qsizetype before = changeEvents().size();
    test::await(purchases.recordPayment(walkIn.id, 10000));
    EXPECT_EQ(test::await(purchases.getById(walkIn.id))->paidAmount, 10000);
    const QList<DataChangeEvent> walkInEvents{{DataDomain::purchases, action, walkIn.id}};
    EXPECT_EQ(changeEvents().mid(before), walkInEvents);
}

// Covers each ground for refusing a payment, including an account that holds less than the
// purchase still has open.
TEST_F(PurchaseRepositoryTest, RefusedPaymentsWriteNothing)
{
    const Purchase open = recordRice(1000, acme.id);
    const Purchase settled = recordRice(10000, acme.id);
    const Purchase cancelled = recordRice(0, acme.id);
    test::await(purchases.cancel(cancelled.id));
    // This has to be the last purchase made here: it sets the shared supplier's balance to 300,
    // and another credit purchase would raise it again.
    const Purchase owedLittle = withBalance(1000, 0, 300);

    struct Case {
        QString id;
        qint64 amount;
        QString message;
    };
    // The order of the checks shows in the messages. 9001 is over both the 9000 open on the
    // purchase and the 300 on the account, and the purchase's limit is the one reported. 500 fits
    // within the 1000 open on its purchase, so only the account can stop it.
    const Case cases[] = {
        {open.id, 0, u"Payment amount must be positive"_s},
        {open.id, -5, u"Payment amount must be positive"_s},
        {u"missing"_s, 10, u"Purchase missing not found"_s},
        {cancelled.id, 10, u"Cannot pay a cancelled purchase"_s},
        {settled.id, 1, u"Payment 1 exceeds remaining balance 0"_s},
        {open.id, 9001, u"Payment 9001 exceeds remaining balance 9000"_s},
        // The purchase still owes 1000, the supplier's account only 300.
        {owedLittle.id, 500, u"Payment exceeds the outstanding balance owed"_s},
    };
    for (const Case& c : cases) {
        const test::PurchaseTables before = tables();
        const qsizetype seen = changeEvents().size();
        EXPECT_EQ(
            test::refusalOf<AppException>([&] { test::await(purchases.recordPayment(c.id, c.amount)); }),
            c.message);
        EXPECT_EQ(tables(), before) << c.message.toStdString();
        EXPECT_EQ(changeEvents().size(), seen) << c.message.toStdString();
    }
    // The loop accepts any AppException and compares the text; here the exact exception types are
    // checked, since callers can tell a conflict from a missing record by them.
    EXPECT_EQ(
        test::refusalOf<ConflictException>([&] { test::await(purchases.recordPayment(cancelled.id, 10)); }),
        u"Cannot pay a cancelled purchase"_s);
    EXPECT_EQ(
        test::refusalOf<NotFoundException>([&] { test::await(purchases.recordPayment(u"missing"_s, 10)); }),
        u"Purchase missing not found"_s);
}

// Cancelling lowers the account by the unpaid part, but by no more than the account holds, so the
// balance does not fall below zero.
TEST_F(PurchaseRepositoryTest, CancellingTakesTheStockOutAndClampsTheAdjustmentToTheBalance)
{
    // The unpaid part is 1000 - 400 = 600 and the account holds 250, so the adjustment is -250 and
    // the balance ends at 0.
    const Purchase p = withBalance(1000, 400, 250);
    test::await(purchases.cancel(p.id));

    const Purchase cancelled = *test::await(purchases.getById(p.id));
    EXPECT_EQ(cancelled.status, u"cancelled"_s);
    // The money already paid stays on record after the cancellation.
    EXPECT_EQ(cancelled.paidAmount, 400);
    EXPECT_EQ(cancelled.notes, std::optional<QString>(u"Cancelled: Cancelled from detail view"_s));
    EXPECT_EQ(balanceOf(acme.id), 0);
    const ValueRow entry = entriesOf(acme.id).last();
    EXPECT_EQ(entry.value(u"type"_s).toString(), u"adjustment"_s);
    EXPECT_EQ(entry.value(u"amount"_s).toLongLong(), -250);
    EXPECT_EQ(entry.value(u"balance_after"_s).toLongLong(), 0);
    EXPECT_EQ(entry.value(u"notes"_s).toString(), u"Purchase "_s + p.purchaseNo + u" cancelled"_s);
    EXPECT_EQ(entry.value(u"reference_id"_s).toString(), p.id);
    // The cost set by the purchase stays.
    EXPECT_EQ(productCost(oil.id), 1000);
    EXPECT_DOUBLE_EQ(stockOf(oil.id), 0);

    const QList<AuditLogEntry> audit = auditRows(u"purchase.cancel"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details,
        std::optional<QString>(u"Purchase "_s + p.purchaseNo + u" cancelled: Cancelled from detail view"_s));
    const QString action = u"purchase.cancel"_s;
    // Recording the purchase raised events too, so only the tail is compared. There is no products
    // event, in line with the cost being left as it is.
    const QList<DataChangeEvent> last3 = changeEvents().mid(changeEvents().size() - 3);
    const QList<DataChangeEvent> expected{{DataDomain::purchases, action, p.id},
        {DataDomain::stock, action, p.id}, {DataDomain::suppliers, action, acme.id}};
    EXPECT_EQ(last3, expected);
}

// With a balance of 0 the clamped adjustment is 0 as well, and then neither an account entry nor a
// supplier event is made.
TEST_F(PurchaseRepositoryTest, CancellingWithNothingOnTheAccountBooksNoEntry)
{
    const Purchase p = withBalance(1000, 0, 0);
    test::await(purchases.db().run([id = p.id](Connection& c) {
        // Notes are put directly into the row so that the cancellation has text to append to; it
        // must keep them and add its own on a new line.
        c.update(u"purchases"_s, {{u"notes"_s, u"Fragile"_s}}, u"id = ?"_s, {id});
    }));
    // The account already has an entry from recording the purchase on credit, so the count is
    // compared with the earlier one and not with zero.
    const int entriesBefore = int(entriesOf(acme.id).size());
    const qsizetype seen = changeEvents().size();
    test::await(purchases.cancel(p.id));

    EXPECT_EQ(entriesOf(acme.id).size(), entriesBefore);
    EXPECT_EQ(test::await(purchases.getById(p.id))->notes,
        std::optional<QString>(u"Fragile\nCancelled: Cancelled from detail view"_s));
    const QString action = u"purchase.cancel"_s;
    const QList<DataChangeEvent> expected{
        {DataDomain::purchases, action, p.id}, {DataDomain::stock, action, p.id}};
    EXPECT_EQ(changeEvents().mid(seen), expected);
}

// A cancellation takes back the full purchased quantity even when part of it is gone, so stock may
// turn negative.
TEST_F(PurchaseRepositoryTest, CancellingSoldGoodsTakesTheStockBelowZero)
{
    const Product coffee = addProduct(u"Coffee"_s, 0);
    const QString large = addVariant(coffee.id, u"Large"_s, 0, 500, 250);
    const QList<PurchaseItem> lines{line(rice.id, 4, 100), line(coffee.id, 3, 200, large, u"Large"_s)};
    // The total is 4 * 100 + 3 * 200 = 1000, paid in full and without a supplier, which is why the
    // supplier table stays empty below.
    const Purchase p = create(lines, purchaseOf(lines, std::nullopt, 1000));
    // Most of it is sold meanwhile.
    sell(rice.id, 13);
    sell(coffee.id, 2, large);

    test::await(purchases.cancel(p.id));
    // Rice: 10 + 4 - 13 = 1, then 1 - 4 = -3. Large: 0 + 3 - 2 = 1, then 1 - 3 = -2, and coffee
    // matches it because Large is its only variant.
    EXPECT_DOUBLE_EQ(stockOf(rice.id), -3);
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {large}).toDouble(), -2);
    EXPECT_DOUBLE_EQ(stockOf(coffee.id), -2);
    const ValueRow out = movementsOf(rice.id).last();
    EXPECT_EQ(out.value(u"type"_s).toString(), u"out"_s);
    // The movement out stores a negative quantity, the reverse of the purchase line.
    EXPECT_DOUBLE_EQ(out.value(u"qty"_s).toDouble(), -4);
    EXPECT_EQ(out.value(u"reason"_s).toString(), u"Purchase "_s + p.purchaseNo + u" cancelled"_s);
    EXPECT_EQ(out.value(u"reference_id"_s).toString(), p.id);
    EXPECT_EQ(movementsOf(coffee.id).last().value(u"variant_id"_s).toString(), large);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM supplier_transactions"_s).toInt(), 0);

    // A second cancellation must be refused before it writes, or the stock would be taken out
    // twice.
    const test::PurchaseTables before = tables();
    EXPECT_EQ(test::refusalOf<ConflictException>([&] { test::await(purchases.cancel(p.id)); }),
        u"Purchase is already cancelled"_s);
    EXPECT_EQ(test::refusalOf<NotFoundException>([&] { test::await(purchases.cancel(u"missing"_s)); }),
        u"Purchase missing not found"_s);
    EXPECT_EQ(tables(), before);
}

// Lists run from newest to oldest, and purchases with the same time are listed with the last
// written first.
TEST_F(PurchaseRepositoryTest, ListsFilterInTheirOrderAndBreakTiesByWritingOrder)
{
    const Supplier bright = addSupplier(u"Bright"_s);
    const QDateTime base(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);
    QStringList ids;
    // Three of them at one instant.
    const QDateTime times[] = {base, base.addDays(1), base.addDays(1), base.addDays(1), base.addDays(3)};
    for (int i = 0; i < 5; ++i) {
        const QList<PurchaseItem> lines{line(rice.id, 1, 100)};
        ids << createAt(lines, purchaseOf(lines, i % 2 == 0 ? acme.id : bright.id), times[i]).purchase.id;
    }
    // The cancelled purchase keeps its place in the unfiltered list and gives the status filters
    // something to tell apart.
    test::await(purchases.cancel(ids[2]));
    const auto listed = [](const PagedResult<Purchase>& page) {
        QStringList out;
        for (const Purchase& p : page.items) {
            out << p.id;
        }
        return out;
    };

    EXPECT_EQ(listed(test::await(purchases.listPurchases(1, 50, std::nullopt))),
        QStringList({ids[4], ids[3], ids[2], ids[1], ids[0]}));
    // Pages of two are 4 and 3, then 2 and 1, then 0, so the page break falls inside the group
    // with equal times. The total counts all matches, not just this page.
    const PagedResult<Purchase> second = test::await(purchases.listPurchases(2, 2, std::nullopt));
    EXPECT_EQ(second.total, 5);
    EXPECT_EQ(listed(second), QStringList({ids[2], ids[1]}));
    EXPECT_EQ(
        listed(test::await(purchases.listPurchases(1, 50, acme.id))), QStringList({ids[4], ids[2], ids[0]}));
    EXPECT_EQ(listed(test::await(purchases.listPurchases(1, 50, acme.id, u"received"_s))),
        QStringList({ids[4], ids[0]}));
    EXPECT_EQ(listed(test::await(purchases.listPurchases(1, 50, std::nullopt, u"cancelled"_s))),
        QStringList({ids[2]}));
    // Both ends of the range are inclusive: here the three purchases lie exactly on the start, and
    // in the next check they lie exactly on the end.
    EXPECT_EQ(listed(test::await(purchases.listPurchases(
                  1, 50, std::nullopt, std::nullopt, base.addDays(1), base.addDays(2)))),
        QStringList({ids[3], ids[2], ids[1]}));
    EXPECT_EQ(
        listed(test::await(purchases.listPurchases(1, 50, bright.id, std::nullopt, base, base.addDays(1)))),
        QStringList({ids[3], ids[1]}));
    // Reading an unknown id gives an empty result, whereas paying or cancelling one throws.
    EXPECT_TRUE(test::await(purchases.listItems(u"missing"_s)).isEmpty());
    EXPECT_FALSE(test::await(purchases.getById(u"missing"_s)).has_value());
}

} // namespace
} // namespace zavod
