/*
 * Checks the life of a café order from opening to cancelling, against a real database: numbering,
 * totals, table occupancy, waiters, bill status, transfers and type changes. Each test writes
 * through the order service and then compares the returned order with the audit rows and change
 * events that the same write left behind. Refused writes are bracketed by two snapshots, which
 * have to be equal, so a failure may leave nothing behind. Some states are put in place with
 * direct SQL, because they need thousands of rows, a rival insert or a closed status. Steps within
 * a test build on each other, so revisions and order numbers depend on the calls before them.
 */
#include "data/database_service.h"
#include "order_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::await;
using test::failureOf;

// Adds to the shared order fixture a way to create an order at a chosen moment, the smallest valid
// draft, and a reader for the table ids that were announced.
class OrderLifecycleTest : public test::OrderTest {
protected:
    // The order core run by itself at a given time, as the async form runs it.
    Order createAt(const QDateTime& when, const OrderDraft& draft)
    {
        // The time is turned into its stored text before the transaction starts, so the lambda
        // holds its own copies of the draft and the time.
        const QString now = dateParam(when);
        // createOrder needs an open transaction and takes the time as an argument, which lets a
        // test place an order on a day other than today. Only the order is taken out of the
        // result.
        return await(DatabaseService::instance().transaction([draft, now](Connection& tx) {
            return OrderRepository::createOrder(tx, draft, {}, currentActor(), now).order;
        }));
    }
    // Takeaway needs neither a table nor a phone number, so many such orders can be open at once
    // without one refusing the next.
    static OrderDraft takeaway() { return {.orderType = u"takeaway"_s}; }
    QStringList tableEventIds()
    {
        // Ids come out in the order of the events. An event without an entity id still adds an
        // empty string, so the list is as long as the list of table events.
        QStringList ids;
        for (const DataChangeEvent& e : eventsOf(DataDomain::tables)) {
            ids << e.entityId.value_or(QString());
        }
        return ids;
    }
};

// The counter belongs to the day of the opening time as the local clock shows it. Orders are
// deliberately created out of time order here, to show that each day goes on with its own count.
TEST_F(OrderLifecycleTest, OrderNumbersCountTheLocalDay)
{
    const QDate day(2026, 3, 14);
    const QDateTime noon(day, QTime(12, 0), Qt::LocalTime);
    // One millisecond before midnight still counts as the 14th, while the next value, 00:00 on the
    // 15th, starts again at 0001.
    const QDateTime lastMoment(day, QTime(23, 59, 59, 999), Qt::LocalTime);
    const QDateTime nextMidnight(day.addDays(1), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(createAt(noon, takeaway()).orderNo, u"ORD-20260314-0001"_s);
    const Order second = createAt(lastMoment, takeaway());
    EXPECT_EQ(second.orderNo, u"ORD-20260314-0002"_s);
    // Cancelling number 0002 must not release it: the next order of that day gets 0003, so a
    // number that has been given out is not used twice.
    await(orders.cancelOrder(second.id, user(), u""_s));
    EXPECT_EQ(createAt(nextMidnight, takeaway()).orderNo, u"ORD-20260315-0001"_s);
    // The 15th already has an order by now, yet going back to noon on the 14th continues with
    // 0003. The number follows the day of the order, not the order written last.
    EXPECT_EQ(createAt(noon, takeaway()).orderNo, u"ORD-20260314-0003"_s);

    // 9,999 orders of one day make the next number five digits long.
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
         u"INSERT INTO orders (id, order_no, order_type, status, opened_at, created_at, updated_at) "
         u"SELECT 'x' || i, 'ORD-20260320-' || substr('0000' || i, -4), 'takeaway', 'closed', "
         u"'2026-03-20T12:00:00.000Z', '2026-03-20T12:00:00.000Z', '2026-03-20T12:00:00.000Z' FROM n"_s);
    // The inserted numbers run from 0001 to 9999, since substr keeps the last four characters (i =
    // 7 gives 0007). The next one has to grow to 10000; cutting it to four digits, or comparing
    // the numbers as text, would clash with a number in use.
    EXPECT_EQ(createAt(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::LocalTime), takeaway()).orderNo,
        u"ORD-20260320-10000"_s);
}

// One creation has to leave four things that agree: the stored order, its first revision, one
// audit row and the change events. A table order and a delivery are both checked, as they differ
// in the audit text and in the table event.
TEST_F(OrderLifecycleTest, CreatingWritesTotalsRevisionAuditAndEvents)
{
    const CafeTable t5 = addTable(u"T5"_s);
    // The values are chosen to be cleaned up: the note has blanks around it and the guest count is
    // negative.
    const Order created = await(orders.openTableOrder(user(), t5.id,
        {line(cola, 2), line(tea, 0.5, 10), line(cola, 1, 30)}, std::nullopt, u"  window "_s, -3));
    EXPECT_EQ(created.revision, 1);
    EXPECT_EQ(created.status, u"open"_s);
    // The two cola lines stay apart because one of them has a discount.
    EXPECT_EQ(created.items.size(), 3);
    // Cola costs 150 and tea 100, so the lines give 2 × 150 = 300, 0.5 × 100 − 10 = 40 and 150 −
    // 30 = 120, together 460. Line discounts are already taken off in the subtotal, which is why
    // discountAmount of the order stays 0.
    EXPECT_EQ(created.subtotal, 300 + 40 + 120);
    EXPECT_EQ(created.total, created.subtotal);
    EXPECT_EQ(created.discountAmount, 0);
    // The guest count of -3 is raised to 0 instead of being refused.
    EXPECT_EQ(created.guests, 0);
    EXPECT_EQ(created.notes, u"window"_s);
    EXPECT_EQ(created.source, u"pos"_s);
    EXPECT_EQ(created.tableName, u"T5"_s);
    EXPECT_EQ(created.itemCount, 3);
    // itemCount counts lines, unitCount adds up their quantities: 2 + 0.5 + 1 = 3.5.
    EXPECT_EQ(created.unitCount, 3.5);
    EXPECT_FALSE(created.waiterId.has_value());
    EXPECT_EQ(created.createdByName, u"POS"_s);
    // The order handed back by the write has to equal a fresh read in every compared field, so a
    // caller can show it without loading it again.
    EXPECT_EQ(created, await(orders.getOrder(created.id)));

    const QList<AuditLogEntry> audit = auditRows(u"order.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details, u"Table T5 "_s + created.orderNo + u" created with 3 line(s)"_s);
    EXPECT_EQ(audit.first().entityId, created.id);
    // Comparing the whole list also proves that the creation sent a single order event, not one
    // for each line.
    EXPECT_EQ(eventsOf(DataDomain::orders),
        (QList<DataChangeEvent>{{DataDomain::orders, u"order.create"_s, created.id}}));
    EXPECT_EQ(tableEventIds().last(), t5.id);

    // Text fields are trimmed on the way in, and one that holds only blanks is stored as no value,
    // as the address shows.
    const Order delivery = await(orders.createOrder(user(),
        {.orderType = u"delivery"_s,
            .customerName = u" Nadia "_s,
            .customerPhone = u" +962 79 012 3456 "_s,
            .deliveryAddress = u"  "_s,
            .source = u"phone"_s}));
    // Without lines the audit text drops the "with N line(s)" part, and a delivery is named by its
    // type instead of a table.
    EXPECT_EQ(auditRows(u"order.create"_s).last().details, u"Delivery "_s + delivery.orderNo + u" created"_s);
    EXPECT_EQ(delivery.customerName, u"Nadia"_s);
    EXPECT_FALSE(delivery.deliveryAddress.has_value());
    // phone_key holds the last nine digits without blanks or signs: +962 79 012 3456 becomes
    // 790123456. The phone number itself keeps its own spelling.
    EXPECT_EQ(rows(u"SELECT phone_key FROM orders WHERE id = ?"_s, {delivery.id})
                  .value(0)
                  .value(u"phone_key"_s)
                  .toString(),
        u"790123456"_s);
    // A delivery order has no table to announce.
    EXPECT_EQ(eventsOf(DataDomain::tables).last().entityId, t5.id);
    EXPECT_EQ(eventsOf(DataDomain::orders).last(),
        (DataChangeEvent{DataDomain::orders, u"order.create"_s, delivery.id}));
    // An unknown id is an empty result when reading, whereas the writes below throw for it.
    EXPECT_EQ(await(orders.getOrder(u"nope"_s)), std::nullopt);
}

// A table is taken as long as its order is neither closed nor cancelled. The rule is held twice,
// by a check before the insert and by a unique index, and both have to end in the same exception
// type.
TEST_F(OrderLifecycleTest, ATableHoldsOneOpenOrder)
{
    const CafeTable t1 = addTable(u"T1"_s);
    const Order first = await(orders.openTableOrder(user(), t1.id, {line(cola, 1)}));
    // Printing the bill moves the order out of the status "open", so the refusal below shows that
    // a billed order still holds its table.
    await(orders.markBillPrinted(first.id, user()));
    const test::OrderTest::Snapshot before = snapshot();
    EXPECT_EQ(failureOf(orders.openTableOrder(user(), t1.id)), u"This table already has an open order."_s);
    EXPECT_THROW(await(orders.openTableOrder(user(), t1.id)), TableOccupiedException);
    EXPECT_EQ(snapshot(), before);

    // Another device takes the table between the check and the insert: the partial unique index
    // refuses the second open order.
    const CafeTable t2 = addTable(u"T2"_s);
    // The trigger fires inside the service's own insert and puts a rival order on the table first,
    // after the check has already passed. The condition on 'thief' keeps the rival's insert from
    // setting off the trigger again.
    exec(u"CREATE TEMP TRIGGER steal BEFORE INSERT ON orders WHEN NEW.table_id = '"_s + t2.id
        + u"' AND NEW.id <> 'thief' BEGIN INSERT INTO orders (id, order_no, order_type, status, table_id, "
          u"opened_at, created_at, updated_at) VALUES ('thief', 'ORD-X', 'dine_in', 'open', NEW.table_id, "
          u"NEW.opened_at, NEW.opened_at, NEW.opened_at); END"_s);
    const test::OrderTest::Snapshot untouched = snapshot();
    EXPECT_THROW(await(orders.openTableOrder(user(), t2.id)), TableOccupiedException);
    // The rival row was written inside the same transaction, so the rollback has to take it away
    // together with the refused order.
    EXPECT_EQ(snapshot(), untouched);
    // The trigger has to go before the last step of this test, which opens this very table and
    // would be refused again.
    exec(u"DROP TRIGGER steal"_s);

    const CafeTable off = addTable(u"Off"_s);
    await(tables.deactivate(off.id));
    // A deactivated table and an unknown id give the same message, so the caller need not tell
    // them apart.
    EXPECT_EQ(failureOf(orders.openTableOrder(user(), off.id)), u"This table does not exist any more."_s);
    EXPECT_EQ(failureOf(orders.openTableOrder(user(), u"nope"_s)), u"This table does not exist any more."_s);
    // Only one order has been created so far. Getting 0002 shows that the refused attempts used up
    // no numbers, and that T2 is free again.
    EXPECT_EQ(await(orders.openTableOrder(user(), t2.id)).orderNo.right(4), u"0002"_s);
}

// The actor decides who created the order, which source it gets and whether it has a waiter. A
// waiter is put on the order at once; a user leaves the waiter empty.
TEST_F(OrderLifecycleTest, AWaiterOpeningATableBecomesItsWaiter)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const Order byWaiter = await(orders.openTableOrder(waiterActor(sara), addTable(u"T1"_s).id));
    EXPECT_EQ(byWaiter.waiterId, sara.id);
    EXPECT_EQ(byWaiter.source, u"waiter_app"_s);
    EXPECT_EQ(byWaiter.createdByType, u"waiter"_s);
    EXPECT_EQ(byWaiter.createdById, sara.id);
    // Audit names of waiters carry the prefix "waiter:", which keeps them apart from users with
    // the same name.
    EXPECT_EQ(auditRows(u"order.create"_s).last().username, u"waiter:sara"_s);
    const Order byUser = await(orders.openTableOrder(user(), addTable(u"T2"_s).id));
    EXPECT_FALSE(byUser.waiterId.has_value());
    EXPECT_EQ(byUser.createdByType, u"user"_s);
    EXPECT_EQ(byUser.source, u"pos"_s);
}

// The type may change between takeaway and delivery alone, since a table order is tied to its
// table. The step to delivery also needs a phone number, either on the order or in the same
// change.
TEST_F(OrderLifecycleTest, DetailsChangeTypesOnlyBetweenTakeawayAndDelivery)
{
    const Order away = await(orders.createOrder(user(), takeaway()));
    const Order table = openTable(u"T1"_s);
    const QString locked = u"A table order cannot change its type."_s;
    const QString phone = u"A delivery order needs the customer's phone number."_s;
    const test::OrderTest::Snapshot before = snapshot();
    // A phone number made of blanks counts as missing. The dine_in refusal is tried in both
    // directions, into a table order and out of one.
    const struct {
        QString orderId;
        OrderDetailsChange change;
        QString message;
    } refusals[] = {
        {away.id, {.orderType = u"delivery"_s}, phone},
        {away.id, {.orderType = u"delivery"_s, .customerPhone = u"  "_s}, phone},
        {away.id, {.orderType = u"dine_in"_s}, locked},
        {table.id, {.orderType = u"takeaway"_s}, locked},
        {u"nope"_s, {.guests = 2}, u"This order does not exist any more."_s},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(failureOf(orders.updateDetails(r.orderId, user(), r.change)), r.message);
    }
    EXPECT_EQ(snapshot(), before);

    // Type and phone number arrive in one change, so the phone rule has to look at the order as it
    // will be after the change, not as it was before.
    const Order delivery = await(orders.updateDetails(away.id, user(),
        {.orderType = u"delivery"_s, .customerId = std::nullopt, .customerPhone = u" 0790 123 4567 "_s}));
    EXPECT_EQ(delivery.orderType, u"delivery"_s);
    EXPECT_EQ(delivery.customerPhone, u"0790 123 4567"_s);
    EXPECT_EQ(delivery.revision, away.revision + 1);
    // The key follows the new phone number: 0790 123 4567 has eleven digits, and the last nine are
    // 901234567.
    EXPECT_EQ(rows(u"SELECT phone_key FROM orders WHERE id = ?"_s, {away.id})
                  .value(0)
                  .value(u"phone_key"_s)
                  .toString(),
        u"901234567"_s);
    // The phone rule also holds later on: emptying the number of an existing delivery is refused
    // even though the type is not part of the change.
    EXPECT_EQ(failureOf(orders.updateDetails(away.id, user(), {.customerPhone = u""_s})), phone);
}

// The revision grows when there is a field to write, while the audit row and the events are
// written for each accepted call.
TEST_F(OrderLifecycleTest, DetailsAuditEvenWhenNothingIsCollected)
{
    const Order table = openTable(u"T1"_s);
    events.clear();
    // Neither change has anything to write: the first sets no field, and the second names the type
    // the order already has.
    const OrderDetailsChange unchanged[] = {{}, {.orderType = u"dine_in"_s}};
    for (const OrderDetailsChange& change : unchanged) {
        EXPECT_EQ(await(orders.updateDetails(table.id, user(), change)).revision, table.revision);
    }
    EXPECT_EQ(auditRows(u"order.update"_s).size(), 2);
    EXPECT_EQ(auditRows(u"order.update"_s).last().details, table.orderNo + u" details updated"_s);
    EXPECT_EQ(eventsOf(DataDomain::orders).size(), 2);
    // The order sits on a table, so each call announces that table as well, even with nothing
    // changed.
    EXPECT_EQ(eventsOf(DataDomain::tables).size(), 2);

    // A field that is given counts as a write even if its value is the same, so this call raises
    // the revision where the two above did not.
    const Order same = await(orders.updateDetails(table.id, user(), {.guests = table.guests}));
    EXPECT_EQ(same.revision, table.revision + 1);
    // Three fields in one call raise the revision by one. The blank note is cleared, the name is
    // trimmed and -2 guests become 0.
    const Order edited = await(orders.updateDetails(
        table.id, user(), {.notes = u"  "_s, .customerName = u" Omar "_s, .guests = -2}));
    EXPECT_EQ(edited.revision, table.revision + 2);
    EXPECT_EQ(edited.guests, 0);
    EXPECT_FALSE(edited.notes.has_value());
    EXPECT_EQ(edited.customerName, u"Omar"_s);
}

// Requesting and printing each set a status and a time of their own. Neither requires the other to
// come first, but both need at least one line on the order.
TEST_F(OrderLifecycleTest, BillStatus)
{
    const CafeTable t5 = addTable(u"T5"_s);
    const Order empty = await(orders.openTableOrder(user(), t5.id));
    EXPECT_EQ(failureOf(orders.requestBill(empty.id, user())), u"The order has no items yet."_s);
    EXPECT_EQ(failureOf(orders.markBillPrinted(empty.id, user())), u"The order has no items yet."_s);
    await(orders.addItems(empty.id, {line(tea, 1)}, user()));

    const Order printed = await(orders.markBillPrinted(empty.id, user()));
    EXPECT_EQ(printed.status, u"billed"_s);
    ASSERT_TRUE(printed.billedAt.has_value());
    EXPECT_FALSE(printed.billRequestedAt.has_value());
    // A request after printing sets the status back to bill_requested and leaves the earlier
    // billedAt as it was, so the times record what happened and the status only the last step.
    const Order requested = await(orders.requestBill(empty.id, user()));
    EXPECT_EQ(requested.status, u"bill_requested"_s);
    EXPECT_EQ(requested.billedAt, printed.billedAt);
    EXPECT_TRUE(requested.billRequestedAt.has_value());
    EXPECT_EQ(requested.revision, printed.revision + 1);
    EXPECT_EQ(auditRows(u"order.bill_print"_s).last().details, empty.orderNo + u" (T5): bill printed"_s);
    EXPECT_EQ(auditRows(u"order.bill_request"_s).last().details, empty.orderNo + u" (T5): bill requested"_s);
    EXPECT_EQ(eventsOf(DataDomain::orders).last(),
        (DataChangeEvent{DataDomain::orders, u"order.bill_request"_s, empty.id}));

    const Order away = await(orders.createOrder(user(), takeaway(), {line(tea, 1)}));
    await(orders.requestBill(away.id, user()));
    // The part in brackets is the table name, so a takeaway order has none.
    EXPECT_EQ(auditRows(u"order.bill_request"_s).last().details, away.orderNo + u": bill requested"_s);
}

// A transfer checks the order type, the target table and whether that table is taken before it
// writes. Moving frees the old table without a further step.
TEST_F(OrderLifecycleTest, MovingToAnotherTable)
{
    const CafeTable t5 = addTable(u"T5"_s);
    const CafeTable t6 = addTable(u"T6"_s);
    const Order order = await(orders.openTableOrder(user(), t5.id, {line(tea, 1)}));
    const Order busy = openTable(u"T7"_s);

    // Moving to its own table is accepted rather than refused as occupied by the order itself. The
    // revision stays, but the call is still audited, with a dash in place of the old table name.
    const Order stayed = await(orders.transferOrder(order.id, t5.id, user()));
    EXPECT_EQ(stayed.revision, order.revision);
    EXPECT_EQ(auditRows(u"order.transfer"_s).last().details, order.orderNo + u" moved from \u2014 to T5"_s);

    const QString away = await(orders.createOrder(user(), takeaway())).id;
    const test::OrderTest::Snapshot before = snapshot();
    EXPECT_EQ(failureOf(orders.transferOrder(away, t6.id, user())),
        u"Only a table order can move to another table."_s);
    EXPECT_EQ(failureOf(orders.transferOrder(order.id, *busy.tableId, user())),
        u"This table already has an open order."_s);
    EXPECT_EQ(failureOf(orders.transferOrder(order.id, u"nope"_s, user())),
        u"This table does not exist any more."_s);
    EXPECT_EQ(snapshot(), before);

    const Order moved = await(orders.transferOrder(order.id, t6.id, user()));
    EXPECT_EQ(moved.tableId, t6.id);
    EXPECT_EQ(moved.tableName, u"T6"_s);
    EXPECT_EQ(moved.revision, order.revision + 1);
    EXPECT_EQ(auditRows(u"order.transfer"_s).last().details, order.orderNo + u" moved from T5 to T6"_s);
    // The table event sent last names the table the order moved to.
    EXPECT_EQ(eventsOf(DataDomain::tables).last(),
        (DataChangeEvent{DataDomain::tables, u"order.transfer"_s, t6.id}));
    // The table it left is free again.
    EXPECT_EQ(await(orders.openTableOrder(user(), t5.id)).tableId, t5.id);
}

// An order can be given only to a waiter who exists and is not disabled. The same call with no
// waiter takes the current one off.
TEST_F(OrderLifecycleTest, AssigningTheWaiter)
{
    const Waiter sara = addWaiter(u"sara"_s, std::nullopt, u"Sara Ali"_s);
    const Waiter gone = addWaiter(u"gone"_s);
    await(waiters.disable(gone.id));
    const Order order = openTable(u"T1"_s);
    const test::OrderTest::Snapshot before = snapshot();
    EXPECT_EQ(failureOf(orders.assignWaiter(order.id, gone.id, user())), u"This waiter is not available."_s);
    EXPECT_EQ(
        failureOf(orders.assignWaiter(order.id, u"nope"_s, user())), u"This waiter is not available."_s);
    EXPECT_EQ(snapshot(), before);
    const Order handled = await(orders.assignWaiter(order.id, sara.id, user()));
    EXPECT_EQ(handled.waiterName, u"Sara Ali"_s);
    EXPECT_EQ(auditRows(u"order.assign_waiter"_s).last().details, order.orderNo + u" handled by Sara Ali"_s);
    // A waiter makes this call, and still the order ends up without one: the actor is used for the
    // audit and is not put in as the waiter.
    const Order cleared = await(orders.assignWaiter(order.id, std::nullopt, waiterActor(sara)));
    EXPECT_FALSE(cleared.waiterId.has_value());
    // Assigning and clearing count one each; the two refused calls before them add nothing.
    EXPECT_EQ(cleared.revision, order.revision + 2);
    EXPECT_EQ(auditRows(u"order.assign_waiter"_s).last().details, order.orderNo + u" handled by \u2014"_s);
    EXPECT_EQ(auditRows(u"order.assign_waiter"_s).last().username, u"waiter:sara"_s);
}

// Cancelling keeps the order and its lines and sets the status, the reason and the closing time.
// That is enough to free the table.
TEST_F(OrderLifecycleTest, Cancelling)
{
    const CafeTable t1 = addTable(u"T1"_s);
    const Order order = await(orders.openTableOrder(user(), t1.id, {line(cola, 1)}));
    const test::OrderTest::Snapshot before = snapshot();
    // The last argument limits the call to orders without lines. Left out, as in the next call, an
    // order with lines can be cancelled too.
    EXPECT_EQ(failureOf(orders.cancelOrder(order.id, user(), u"x"_s, true)),
        u"Remove the items first \u2014 only an empty order can be cancelled here."_s);
    EXPECT_EQ(snapshot(), before);
    // The events of opening the order are dropped here, so the exact lists compared below hold
    // those of the cancellation alone.
    events.clear();
    await(orders.cancelOrder(order.id, user(), u"  guests left  "_s));
    const Order cancelled = *await(orders.getOrder(order.id));
    EXPECT_EQ(cancelled.status, u"cancelled"_s);
    EXPECT_EQ(cancelled.cancelReason, u"guests left"_s);
    EXPECT_TRUE(cancelled.closedAt.has_value());
    EXPECT_EQ(cancelled.items.size(), 1);
    EXPECT_EQ(cancelled.revision, order.revision + 1);
    EXPECT_EQ(auditRows(u"order.cancel"_s).last().details, order.orderNo + u" cancelled: guests left"_s);
    EXPECT_EQ(eventsOf(DataDomain::orders),
        (QList<DataChangeEvent>{{DataDomain::orders, u"order.cancel"_s, order.id}}));
    EXPECT_EQ(tableEventIds(), QStringList{t1.id});

    const Order empty = await(orders.createOrder(user(), takeaway()));
    await(orders.cancelOrder(empty.id, user(), u"   "_s, true));
    // A reason of blanks counts as none, so the audit text ends without a colon and cancelReason
    // stays empty.
    EXPECT_EQ(auditRows(u"order.cancel"_s).last().details, empty.orderNo + u" cancelled"_s);
    EXPECT_FALSE(await(orders.getOrder(empty.id))->cancelReason.has_value());
    // The table is free once its order is cancelled.
    EXPECT_EQ(await(orders.openTableOrder(user(), t1.id)).tableId, t1.id);
}

// Every write tried here is refused once an order is paid or cancelled, and with the same message.
// The waiter, the table and the line used are all valid, so the state of the order is the only
// reason for the refusal.
TEST_F(OrderLifecycleTest, NothingChangesAClosedOrCancelledOrder)
{
    const Waiter sara = addWaiter(u"sara"_s);
    const CafeTable free = addTable(u"Free"_s);
    const Order cancelled = openTable(u"T1"_s, {line(cola, 1)});
    await(orders.cancelOrder(cancelled.id, user(), u""_s));
    const Order paid = openTable(u"T2"_s, {line(cola, 1)});
    // The closed status is set directly, which reaches a paid order without going through a
    // payment.
    exec(u"UPDATE orders SET status = 'closed', closed_at = updated_at WHERE id = '"_s + paid.id + u"'"_s);

    for (const Order& order : {cancelled, paid}) {
        const QString id = order.id;
        const QString itemId = order.items.first().id;
        // The calls are wrapped in lambdas so that each starts only when its turn comes in the
        // loop. They refer to the ids of this pass and must not outlive it.
        const std::function<QCoro::Task<Order>()> writes[] = {
            [&] { return orders.addItems(id, {line(tea, 1)}, user()); },
            [&] {
                return orders.addProductItem(id, user(), {tea.id, std::nullopt, 1, {}, std::nullopt});
            },
            [&] { return orders.updateItem(id, itemId, user(), {.qty = 2.0}); },
            [&] { return orders.removeItem(id, itemId, user()); },
            [&] { return orders.updateDetails(id, user(), {.guests = 3}); },
            [&] { return orders.requestBill(id, user()); },
            [&] { return orders.markBillPrinted(id, user()); },
            [&] { return orders.transferOrder(id, free.id, user()); },
            [&] { return orders.assignWaiter(id, sara.id, waiterActor(sara)); },
        };
        const test::OrderTest::Snapshot before = snapshot();
        const QString closed = u"Order "_s + order.orderNo + u" was already paid or cancelled."_s;
        for (const auto& write : writes) {
            EXPECT_EQ(failureOf(write()), closed);
        }
        // A second cancellation is refused as well; it does not pass silently or replace the first
        // reason.
        EXPECT_THROW(await(orders.cancelOrder(id, user(), u"again"_s)), OrderClosedException);
        EXPECT_EQ(snapshot(), before);
    }
}

// Paid orders are left out and nothing cuts the list short, so a long list of open orders comes
// back whole.
TEST_F(OrderLifecycleTest, OpenOrdersAreAllListedNewestFirst)
{
    // i % 4 spreads the 600 rows evenly over four statuses, so 150 are closed and 450 remain. i %
    // 3 allows just three opening times, which gives many ties for the second sort rule.
    exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
        u"INSERT INTO orders (id, order_no, order_type, status, opened_at, created_at, updated_at) "
        u"SELECT 'o' || i, 'ORD-20260101-' || substr('0000' || i, -4), 'takeaway', "
        u"CASE i % 4 WHEN 0 THEN 'open' WHEN 1 THEN 'bill_requested' WHEN 2 THEN 'billed' ELSE 'closed' END, "
        u"'2026-01-01T10:00:0' || (i % 3) || '.000Z', '2026-01-01T10:00:00.000Z', '2026-01-01T10:00:00.000Z' "
        u"FROM n"_s);
    const QList<Order> open = await(orders.listOpenOrders());
    ASSERT_EQ(open.size(), 450);
    for (qsizetype i = 1; i < open.size(); ++i) {
        const Order& newer = open.at(i - 1);
        const Order& older = open.at(i);
        ASSERT_GE(newer.openedAt, older.openedAt);
        // Numbers rise in the order of insertion, so a greater number here means a row written
        // later.
        if (newer.openedAt == older.openedAt) {
            // The later row first among orders opened at the same moment.
            ASSERT_GT(newer.orderNo, older.orderNo);
        }
        ASSERT_TRUE(older.isOpen());
    }
    // An order without lines reports zero for both counts.
    EXPECT_EQ(open.first().itemCount, 0);
    EXPECT_EQ(open.first().unitCount, 0.0);
}

TEST_F(OrderLifecycleTest, LinesListByPositionThenWritingOrder)
{
    const Order order = openTable(u"T1"_s, {line(cola, 1), line(tea, 1)});
    // Two lines on one position, as an older program could leave them.
    exec(u"UPDATE order_items SET position = 1"_s);
    // Both lines now share position 1, so only the order of writing can decide: cola was written
    // first and has to stay first. Without this second rule the lines could change places between
    // two reads.
    const QList<OrderItem> items = await(orders.listItems(order.id));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first().productId, cola.id);
    EXPECT_EQ(items.last().productId, tea.id);
}

} // namespace
} // namespace zavod
