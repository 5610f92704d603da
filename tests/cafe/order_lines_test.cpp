/*
 * Checks how lines are added to an open order, changed and removed, and what each step does to
 * totals, status, waiter and audit text. Lines reach an order either as ready cart lines or as a
 * product request, which is first resolved into a cart line with its price, variant and add-ons.
 * Much of the work goes into merging: an equal line raises the quantity of an existing one instead
 * of adding a row. A batch is written as a whole or not at all, which the tests check by comparing
 * snapshots around each refusal.
 */
#include "core/money.h"
#include "core/translations.h"
#include "order_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::await;
using test::failureOf;

// Two shortcuts for the same service call: add expects it to succeed and returns the new order,
// addFailure expects a refusal and returns its message.
class OrderLinesTest : public test::OrderTest {
protected:
    Order add(const Order& order, const QList<CartLine>& lines, const Actor& actor = user())
    {
        return await(orders.addItems(order.id, lines, actor));
    }
    QString addFailure(const Order& order, const QList<CartLine>& lines)
    {
        return failureOf(orders.addItems(order.id, lines, user()));
    }
};

// Lines merge when product, unit price and note agree and no discount is involved. The existing
// line keeps its identity and takes on only the quantity.
TEST_F(OrderLinesTest, EqualLinesMergeIntoTheFirstAtTheSamePrice)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const Order opened = openTable(u"T1"_s, {line(cola, 1), line(tea, 1)});
    // A waiter adds to a line that a user entered. The line still names the user, and keeps its
    // id, position and creation time.
    const Order merged = add(opened, {line(cola, 2)}, waiterActor(sara));
    ASSERT_EQ(merged.items.size(), 2);
    const OrderItem& first = merged.items.first();
    EXPECT_EQ(first.id, opened.items.first().id);
    EXPECT_EQ(first.qty, 3.0);
    EXPECT_EQ(first.position, 1);
    EXPECT_EQ(first.addedByType, u"user"_s);
    EXPECT_EQ(first.createdAt, opened.items.first().createdAt);
    // 3 × 150 = 450 for cola, and with one tea at 100 the order comes to 550.
    EXPECT_EQ(first.lineTotal(), 450);
    EXPECT_EQ(merged.total, 550);

    // Another unit price makes a second cola line; the next line at that price joins it.
    CartLine dearer = line(cola, 1);
    dearer.unitPrice = 200;
    // Both lines are in the same batch: the first finds no cola at 200 and makes a new line, the
    // second joins it. Merging therefore also looks at lines written earlier in the same call.
    const Order twoPrices = add(merged, {dearer, dearer});
    ASSERT_EQ(twoPrices.items.size(), 3);
    EXPECT_EQ(twoPrices.items.last().unitPrice, 200);
    EXPECT_EQ(twoPrices.items.last().qty, 2.0);
    EXPECT_EQ(twoPrices.items.last().position, 3);
    EXPECT_EQ(twoPrices.items.last().addedByType, u"user"_s);

    // Notes that differ only in case and blanks merge; a note against none does not.
    const Order noted = add(twoPrices, {line(tea, 1, 0, u" No Sugar"_s), line(tea, 1, 0, u"no sugar "_s)});
    ASSERT_EQ(noted.items.size(), 4);
    // The note of the line that came first is kept, trimmed but in its own spelling. The tea
    // without a note stays a separate line, which makes four.
    EXPECT_EQ(noted.items.last().notes, u"No Sugar"_s);
    EXPECT_EQ(noted.items.last().qty, 2.0);
}

// A discount is an amount for one line, so a discounted line neither takes in others nor joins
// one. Plain lines pass it by and merge among themselves.
TEST_F(OrderLinesTest, DiscountedLinesNeverMerge)
{
    const Order opened = openTable(u"T1"_s, {line(cola, 1, 50)});
    const Order second = add(opened, {line(cola, 1)});
    ASSERT_EQ(second.items.size(), 2);
    const Order third = add(second, {line(cola, 1, 10)});
    ASSERT_EQ(third.items.size(), 3);
    EXPECT_EQ(third.items.at(1).qty, 1.0);
    // The two colas skip the discounted first line and join the plain one at index 1, making 3.
    const Order fourth = add(third, {line(cola, 2)});
    ASSERT_EQ(fourth.items.size(), 3);
    EXPECT_EQ(fourth.items.at(1).qty, 3.0);
    // The lines come to 150 − 50 = 100, 3 × 150 = 450 and 150 − 10 = 140, together 690.
    EXPECT_EQ(fourth.subtotal, 150 - 50 + 450 + 150 - 10);
}

// The limit compares the existing lines plus the size of the batch with 300, before merging is
// worked out. A full order thus refuses even a line that would add no row.
TEST_F(OrderLinesTest, AtMostThreeHundredLinesCountingThoseThatWouldMerge)
{
    QList<CartLine> many;
    for (int i = 1; i <= 299; ++i) {
        // A different note on each tea keeps them from merging, so 299 separate lines result.
        many << line(tea, 1, 0, u"n"_s + QString::number(i));
    }
    const Order full = openTable(u"T1"_s, many);
    ASSERT_EQ(full.items.size(), 299);
    const QString tooMany = u"An order can have at most 300 lines."_s;
    const test::OrderTest::Snapshot before = snapshot();
    // Both would merge into existing lines, but 299 + 2 = 301 is over the limit.
    EXPECT_EQ(addFailure(full, {line(tea, 1, 0, u"n1"_s), line(tea, 1, 0, u"n2"_s)}), tooMany);
    EXPECT_EQ(snapshot(), before);
    // 299 + 1 = 300 is still allowed; after that a single merging line makes 301 and is refused.
    EXPECT_EQ(add(full, {line(cola, 1)}).items.size(), 300);
    EXPECT_EQ(addFailure(full, {line(tea, 1, 0, u"n1"_s)}), tooMany);
    EXPECT_EQ(await(orders.listItems(full.id)).size(), 300);
}

// Refusals come from different depths: an empty batch, a bad value in a later line, and a foreign
// key error during the write itself. In each case the lines before the bad one must not stay.
TEST_F(OrderLinesTest, RefusedBatchesWriteNothing)
{
    const Order opened = openTable(u"T1"_s, {line(cola, 1)});
    CartLine ghost = line(tea, 1);
    ghost.productId = u"no-such-product"_s;
    const test::OrderTest::Snapshot before = snapshot();
    EXPECT_EQ(addFailure(opened, {}), u"Add at least one item."_s);
    EXPECT_EQ(addFailure(opened, {line(tea, 1), line(tea, 0)}), u"The quantity must be greater than zero."_s);
    // NaN is false in every ordered comparison, so a plain test for "less than or equal to zero"
    // would let it through. Infinity is greater than zero and needs its own check too.
    for (const double qty :
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(addFailure(opened, {line(tea, qty)}), u"The quantity must be greater than zero."_s) << qty;
    }
    CartLine noted = line(tea, 1);
    // One character more than the 4000 allowed.
    noted.notes = QString(4001, u'n');
    EXPECT_EQ(addFailure(opened, {noted}), u"Must be at most 4000 characters"_s);
    EXPECT_EQ(addFailure(opened, {line(tea, 2e9)}),
        u"The quantity must be a number between -1,000,000,000 and 1,000,000,000"_s);
    // The second line breaks a foreign key only when it is written: the first goes back too.
    EXPECT_THROW(await(orders.addItems(opened.id, {line(tea, 1), ghost}, user())), std::exception);
    EXPECT_EQ(snapshot(), before);
}

// Lines each within the money range whose sum is not, which used to wrap the order's subtotal.
TEST_F(OrderLinesTest, AmountsBeyondTheMoneyRangeAreRefusedWithNothingWritten)
{
    // The limit itself is already outside the range, so kTop is the largest amount that is
    // accepted.
    constexpr qint64 kTop = kMoneyLimit - 1;
    const test::TestProduct safe = addProduct(u"Safe"_s, kTop);
    // A second product at the same price is needed, because another unit of the first would merge
    // and fail on the line instead of the order total.
    const test::TestProduct vault = addProduct(u"Vault"_s, kTop);
    const Order opened = openTable(u"T9"_s, {line(safe, 1)});
    ASSERT_EQ(opened.items.size(), 1);
    EXPECT_EQ(opened.subtotal, kTop);
    const test::OrderTest::Snapshot before = snapshot();
    const QString outside = u" is outside the supported range of amounts"_s;
    // The checks run at three levels, and the message names the one that failed: a new line is
    // fine by itself but breaks the total, a merged line breaks its own subtotal, and a price at
    // the limit fails before quantities matter.
    EXPECT_EQ(addFailure(opened, {line(vault, 1)}), u"The order total"_s + outside);
    EXPECT_EQ(addFailure(opened, {line(safe, 1)}), u"The line subtotal"_s + outside); // merges into 2 units
    CartLine dear = line(vault, 1);
    dear.unitPrice = kMoneyLimit;
    EXPECT_EQ(addFailure(opened, {dear}), u"The price with its add-ons"_s + outside);
    // Changing a quantity goes through the same range check as adding: 3 × kTop is refused.
    EXPECT_EQ(failureOf(orders.updateItem(opened.id, opened.items.first().id, user(), {.qty = 3.0})),
        u"The line subtotal"_s + outside);
    EXPECT_EQ(snapshot(), before);
}

// A bill that was requested or printed no longer matches once a line changes, so the status
// returns to open. The times stay as a record of the earlier bill.
TEST_F(OrderLinesTest, AnyLineChangeReopensTheOrderAndKeepsTheBillTimes)
{
    const Order opened = openTable(u"T1"_s, {line(cola, 1)});
    for (const QString& status : {u"bill_requested"_s, u"billed"_s}) {
        const Order billed = status == u"billed"_s ? await(orders.markBillPrinted(opened.id, user()))
                                                   : await(orders.requestBill(opened.id, user()));
        ASSERT_EQ(billed.status, status);
        const Order added = add(billed, {line(tea, 1)});
        EXPECT_EQ(added.status, u"open"_s);
        EXPECT_EQ(added.billRequestedAt, billed.billRequestedAt);
        EXPECT_EQ(added.billedAt, billed.billedAt);
        // The new line and the return to open are one write, so the revision rises by one.
        EXPECT_EQ(added.revision, billed.revision + 1);
    }
    // The additions in the loop left the order open. It is put back into a bill status before each
    // of the next two changes, otherwise they would have nothing to reopen.
    await(orders.requestBill(opened.id, user()));
    const Order changed = await(orders.updateItem(opened.id, opened.items.first().id, user(), {.qty = 2.0}));
    EXPECT_EQ(changed.status, u"open"_s);
    await(orders.markBillPrinted(opened.id, user()));
    const Order removed = await(orders.removeItem(opened.id, changed.items.last().id, user()));
    EXPECT_EQ(removed.status, u"open"_s);
    EXPECT_TRUE(removed.billedAt.has_value());
}

// The first waiter to add a line to an order without a waiter takes it over. A later waiter can
// add lines, but the order stays with the first.
TEST_F(OrderLinesTest, AWaiterAddingTakesAnOrderWithoutWaiterOnly)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const Waiter omar = addWaiter(u"omar"_s);
    const Order free = openTable(u"T1"_s, {line(cola, 1)});
    ASSERT_FALSE(free.waiterId.has_value());
    const Order taken = add(free, {line(tea, 1)}, waiterActor(sara));
    EXPECT_EQ(taken.waiterId, sara.id);
    EXPECT_EQ(taken.waiterName, sara.fullName);
    EXPECT_EQ(taken.items.last().addedByType, u"waiter"_s);
    EXPECT_EQ(taken.items.last().addedById, sara.id);
    EXPECT_EQ(taken.items.last().addedByName, sara.fullName);
    EXPECT_EQ(add(taken, {line(tea, 1)}, waiterActor(omar)).waiterId, sara.id);
}

// Follows one order through changes, refusals and removals, and reads the audit texts at the end.
// A change touches only the fields that are set in it.
TEST_F(OrderLinesTest, ChangingAndRemovingLines)
{
    const test::TestProduct latte = addProduct(u"Latte"_s, 300);
    CartLine large = line(latte, 2);
    // Only the variant name is set; the price stays at 300, which the sums below rely on.
    large.variantName = u"Large"_s;
    const Order opened = openTable(u"T5"_s);
    const Order added = add(opened, {large, line(tea, 1)});
    const OrderItem& item = added.items.first();

    const Order noted
        = await(orders.updateItem(added.id, item.id, user(), {.qty = 3.0, .notes = u" oat milk "_s}));
    EXPECT_EQ(noted.items.first().qty, 3.0);
    EXPECT_EQ(noted.items.first().notes, u"oat milk"_s);
    EXPECT_EQ(noted.items.first().position, item.position);
    // Setting a discount alone must leave the note in place, while a note of blanks, as in the
    // next call, removes it.
    EXPECT_EQ(
        await(orders.updateItem(added.id, item.id, user(), {.discountAmount = 100})).items.first().notes,
        u"oat milk"_s);
    const Order cleared = await(orders.updateItem(added.id, item.id, user(), {.notes = u"   "_s}));
    EXPECT_FALSE(cleared.items.first().notes.has_value());
    EXPECT_EQ(cleared.items.first().discountAmount, 100);
    // 3 × 300 = 900 less the discount of 100, plus one tea at 100, gives 900.
    EXPECT_EQ(cleared.total, 900 - 100 + 100);

    // The discount of 901 is one more than the subtotal of 3 × 300 = 900, the highest value that
    // would still fit.
    const struct {
        OrderItemChange change;
        QString message;
    } refusals[] = {
        {{.qty = 0.0}, u"The quantity must be greater than zero."_s},
        {{.unitPrice = -1}, u"Price cannot be negative"_s},
        {{.discountAmount = 901}, u"Line discount cannot exceed the line subtotal"_s},
    };
    const test::OrderTest::Snapshot before = snapshot();
    for (const auto& r : refusals) {
        EXPECT_EQ(failureOf(orders.updateItem(added.id, item.id, user(), r.change)), r.message);
    }
    EXPECT_EQ(failureOf(orders.updateItem(added.id, u"nope"_s, user(), {.qty = 1.0})),
        u"This item is no longer on the order."_s);
    EXPECT_EQ(snapshot(), before);

    const Order withoutTea = await(orders.removeItem(added.id, added.items.last().id, user()));
    const Order empty = await(orders.removeItem(added.id, item.id, user()));
    EXPECT_EQ(withoutTea.items.size(), 1);
    EXPECT_TRUE(empty.items.isEmpty());
    // Removing the last line does not cancel the order; it stays open with sums of zero.
    EXPECT_EQ(empty.status, u"open"_s);
    EXPECT_EQ(empty.subtotal, 0);
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.itemCount, 0);

    const QString no = added.orderNo;
    // Adding two lines in one call gives one audit row that names both. An update shows the old
    // and the new quantity, followed by the note in brackets.
    const std::pair<QString, QString> audits[] = {
        {u"order.item_add"_s, u"Latte \u2014 Large \u00d72, Tea \u00d71 \u2192 "_s + no},
        {u"order.item_update"_s, u"Latte \u2014 Large: \u00d72 \u2192 \u00d73 (oat milk) \u00b7 "_s + no},
        {u"order.item_remove"_s, u"Tea \u00d71 removed from "_s + no},
    };
    for (const auto& [action, details] : audits) {
        const QList<AuditLogEntry> entries = auditRows(action);
        ASSERT_FALSE(entries.isEmpty()) << action.toStdString();
        // Rows are listed oldest first, so first() picks the earliest change and removal; later
        // calls in this test wrote more rows under the same actions.
        EXPECT_EQ(entries.first().details, details);
        EXPECT_EQ(entries.first().entity, u"order"_s);
        EXPECT_EQ(entries.first().entityId, added.id);
    }
}

// A product request carries only ids, a quantity and a note. Names, prices and the barcode are
// looked up on this side, and everything that is inactive or belongs to another product is
// refused.
TEST_F(OrderLinesTest, ProductLinesFromPhones)
{
    const test::TestProduct latte = addProduct(u"Latte"_s, 300);
    const QString large = addVariant(latte, u"Large"_s, 400, true, u"L-400"_s);
    const QString small = addVariant(latte, u"Small"_s, 250);
    const QString retired = addVariant(latte, u"Huge"_s, 500, false);
    const test::TestProduct cake = addProduct(u"Cake"_s, 500);
    const QString cakeVariant = addVariant(cake, u"Slice"_s, 100);
    const test::TestProduct gone = addProduct(u"Gone"_s, 100, false);
    // Milk allows one option at most, which is why asking for both is refused further down. The
    // two zeros given for Shots do not forbid a choice: one of its options is accepted below.
    const QStringList milk = addAddonGroup(latte, u"Milk"_s, 0, 1, {{u"Oat"_s, 40}, {u"Soy"_s, 30}});
    const QStringList shots = addAddonGroup(latte, u"Shots"_s, 0, 0, {{u"Extra"_s, 60}, {u"Double"_s, 90}});
    setAddonActive(shots.last(), false);

    // Oat is asked for twice and after the shot, but comes out once and first: repeats are
    // dropped, and the add-ons do not follow the order of the request.
    const CartLine resolved = await(orders.resolveProductLine(
        {latte.id, large, 2, {shots.first(), milk.first(), milk.first()}, u"  hot "_s}));
    EXPECT_EQ(resolved.name, u"Latte"_s);
    EXPECT_EQ(resolved.variantName, u"Large"_s);
    // The unit price is that of the variant alone. The 40 for Oat stays with the add-on and is not
    // mixed in.
    EXPECT_EQ(resolved.unitPrice, 400);
    EXPECT_EQ(resolved.costPrice, 133);
    EXPECT_EQ(resolved.barcode, u"L-400"_s);
    EXPECT_EQ(resolved.notes, u"hot"_s);
    ASSERT_EQ(resolved.addons.size(), 2);
    EXPECT_EQ(resolved.addons.first(), (LineAddon{milk.first(), u"Milk"_s, u"Oat"_s, 40}));
    EXPECT_EQ(resolved.addons.last().group, u"Shots"_s);
    // A product without variants needs no variant id and uses its own price.
    EXPECT_EQ(await(orders.resolveProductLine({tea.id, std::nullopt, 1, {}, std::nullopt})).unitPrice, 100);

    const QString qty = u"The quantity must be greater than zero."_s;
    const QString variantGone
        = trWithFallback(u"variants.error.variantNotFound"_s, u"This variant is not available."_s);
    const struct {
        ProductLineRequest request;
        QString message;
    } refusals[] = {
        {{latte.id, small, 10000, {}, std::nullopt}, qty},
        {{latte.id, small, 0, {}, std::nullopt}, qty},
        {{gone.id, std::nullopt, 1, {}, std::nullopt}, u"This product is not available any more."_s},
        {{u"nope"_s, std::nullopt, 1, {}, std::nullopt}, u"This product is not available any more."_s},
        {{latte.id, std::nullopt, 1, {}, std::nullopt},
            trWithFallback(u"variants.error.chooseVariant"_s, u"Choose a variant of \"@name\"."_s,
                {{u"name"_s, u"Latte"_s}})},
        {{latte.id, cakeVariant, 1, {}, std::nullopt}, variantGone},
        {{latte.id, retired, 1, {}, std::nullopt}, variantGone},
        {{tea.id, small, 1, {}, std::nullopt}, variantGone},
        {{latte.id, small, 1, {shots.last()}, std::nullopt},
            u"An option you chose is not available any more."_s},
        {{latte.id, small, 1, milk, std::nullopt}, u"Check the choice for \"Milk\"."_s},
    };
    const Order opened = openTable(u"T1"_s, {line(tea, 1)});
    const test::OrderTest::Snapshot before = snapshot();
    for (const auto& r : refusals) {
        EXPECT_EQ(failureOf(orders.addProductItem(opened.id, user(), r.request)), r.message)
            << r.request.productId.toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    // The highest quantity allowed goes through, right next to the refused 10000. It also shows
    // that the refusals left the order open for further lines.
    const Order added
        = await(orders.addProductItem(opened.id, user(), {latte.id, small, 9999, {}, std::nullopt}));
    EXPECT_EQ(added.items.last().variantId, small);
    EXPECT_EQ(added.items.last().qty, 9999.0);
    EXPECT_EQ(auditRows(u"order.item_add"_s).last().details,
        u"Latte \u2014 Small \u00d79999 \u2192 "_s + opened.orderNo);
}

} // namespace
} // namespace zavod
