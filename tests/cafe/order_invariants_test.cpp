/*
 * Puts a small café through 400 random order operations and compares the tables before and after
 * each one. randomStep draws an operation and returns it unstarted, with the order it targets and
 * the revision increase to expect. The test takes a snapshot, runs the step, and checks either
 * that nothing changed or that just the target order moved on. checkInvariants then reads the
 * tables afresh, and `finals` carries ended orders from step to step. All choices come from one
 * seeded generator, so adding, removing or reordering a draw changes the whole run after it.
 */
#include "core/money.h"
#include "data/database_service.h"
#include "order_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::await;

// A fixed-seed run of every order operation by the till and two waiters' phones over ten tables,
// refused steps included, checking after each step what must always hold of the stored orders.
class OrderInvariantsTest : public test::OrderTest {
protected:
    void SetUp() override
    {
        OrderTest::SetUp();
        for (int i = 1; i <= 10; ++i) {
            tableIds << addTable(u"T"_s + QString::number(i)).id;
        }
        const Waiter sara = addWaiter(u"sara"_s);
        const Waiter omar = addWaiter(u"omar"_s);
        waiterIds = {sara.id, omar.id};
        actors = {user(), waiterActor(sara), waiterActor(omar)};
        // The odd price makes fractional quantities miss whole units, as in 333 × 0.25 = 83.25, so
        // rounding gets exercised.
        latte = addProduct(u"Latte"_s, 333);
        // Taken after the last product is added, because checkInvariants compares the complete
        // product list with it.
        stockBefore = rows(u"SELECT id, stock_qty FROM products ORDER BY id"_s);
    }

    // Gives 0 to n - 1, and n must be above zero. Plain modulo is used because the engine's output
    // is fixed by the C++ standard while the library's distributions are not, so the run is the
    // same on every platform.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
    // True for `percent` of the hundred possible draws. It always uses up one draw, whatever the
    // outcome.
    bool chance(int percent) { return pick(100) < percent; }

    CartLine randomLine()
    {
        // One third for each product: latte first, then an even split of the remaining two thirds.
        const test::TestProduct& product = pick(3) == 0 ? latte : (pick(2) == 0 ? cola : tea);
        // The 1 is listed twice, so it is drawn twice as often as any other quantity.
        const double quantities[] = {0.5, 1, 1, 2, 3, 0.25};
        double qty = quantities[pick(6)];
        if (chance(3)) {
            qty = 0;
        }
        qint64 discount = chance(15) ? 20 : 0;
        // Far above any line made here. The dearest is three lattes with the oat add-on, (333 +
        // 45) × 3 = 1134.
        if (chance(3)) {
            discount = 100000;
        }
        std::optional<QString> notes;
        if (chance(20)) {
            // The two notes differ only in case and outer spaces.
            notes = pick(2) == 0 ? u"No ice"_s : u" no ICE "_s;
        }
        CartLine l = line(product, qty, discount, notes);
        if (chance(10)) {
            l.addons = {{u"oat"_s, u"Milk"_s, u"Oat"_s, 45}};
        }
        return l;
    }
    QList<CartLine> randomLines()
    {
        QList<CartLine> lines;
        // Five times in a hundred the list is empty, otherwise it has one to three lines.
        const int n = chance(5) ? 0 : 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            lines << randomLine();
        }
        return lines;
    }

    QString randomOrderId()
    {
        // Sorted by rowid, so the same draw finds the same order in each run, whatever ids were
        // generated. Closed and cancelled orders are included on purpose: operations on them have
        // to be refused.
        const ValueRows all = rows(u"SELECT id FROM orders ORDER BY rowid"_s);
        if (all.isEmpty() || chance(2)) {
            return u"no-such-order"_s;
        }
        return all.at(pick(static_cast<int>(all.size()))).value(u"id"_s).toString();
    }
    QString randomItemId(const QString& orderId)
    {
        const ValueRows items
            = rows(u"SELECT id FROM order_items WHERE order_id = ? ORDER BY rowid"_s, {orderId});
        // An order without lines, or an unknown order, also ends up here with an id that matches
        // nothing.
        if (items.isEmpty() || chance(5)) {
            return u"no-such-line"_s;
        }
        return items.at(pick(static_cast<int>(items.size()))).value(u"id"_s).toString();
    }
    qint64 revisionOf(const QString& orderId)
    {
        return rows(u"SELECT revision FROM orders WHERE id = ?"_s, {orderId})
            .value(0)
            .value(u"revision"_s)
            .toLongLong();
    }

    // One random operation; returns the order it targets and how many row updates it makes when
    // it succeeds (a created order: its own revision, 1).
    struct Step {
        QString name;
        QString orderId;
        int updates = 1;
        // The captures of a coroutine lambda live in the closure and not in the coroutine, so the
        // Step must outlive the task it starts. The test keeps it in a local variable until the
        // wait is over.
        std::function<QCoro::Task<>()> run;
        bool checkout = false; // the payment's own row change, which is not the store's to audit
    };
    Step randomStep()
    {
        const Actor actor = actors.at(pick(3));
        const QString orderId = randomOrderId();
        // Cases 0 to 9 take one value each and the default takes 10 and 11, so cancelling is twice
        // as likely as any other operation.
        switch (pick(12)) {
        case 0: {
            OrderDraft draft;
            const int type = pick(3);
            draft.orderType = type == 0 ? u"dine_in"_s : (type == 1 ? u"takeaway"_s : u"delivery"_s);
            // A dine-in order always gets a table. Three in a hundred of the others get one too,
            // to try that combination.
            if (type == 0 || chance(3)) {
                draft.tableId = tableIds.at(pick(10));
            }
            if (type == 2 && chance(80)) {
                draft.customerPhone = u"0790 12"_s + QString::number(pick(100000));
            }
            // From -1 to 3, so a negative count and zero are tried as well.
            draft.guests = pick(5) - 1;
            const QList<CartLine> lines = randomLines();
            return {u"create"_s, {}, 1, [this, actor, draft, lines]() -> QCoro::Task<> {
                        // Assigned only after the store has answered, so `created` stays empty
                        // when the order is refused.
                        created = (co_await orders.createOrder(actor, draft, lines)).id;
                    }};
        }
        case 1: {
            const QList<CartLine> lines = randomLines();
            return {u"add"_s, orderId, 1, [this, actor, orderId, lines]() -> QCoro::Task<> {
                        co_await orders.addItems(orderId, lines, actor);
                    }};
        }
        case 2: {
            const QString itemId = randomItemId(orderId);
            OrderItemChange change;
            // The three fields are drawn separately, so about 15 in 100 changes (0.3 × 0.7 × 0.7)
            // set none of them. If such a change is accepted, it must still count as one update.
            if (chance(70)) {
                change.qty = chance(5) ? 0.0 : 0.5 * (1 + pick(6));
            }
            if (chance(30)) {
                change.discountAmount = chance(10) ? 100000 : pick(3) * 10;
            }
            if (chance(30)) {
                change.notes = chance(50) ? u"  "_s : u"Hot"_s;
            }
            return {u"update line"_s, orderId, 1, [this, actor, orderId, itemId, change]() -> QCoro::Task<> {
                        co_await orders.updateItem(orderId, itemId, actor, change);
                    }};
        }
        case 3: {
            const QString itemId = randomItemId(orderId);
            return {u"remove line"_s, orderId, 1, [this, actor, orderId, itemId]() -> QCoro::Task<> {
                        co_await orders.removeItem(orderId, itemId, actor);
                    }};
        }
        case 4: {
            OrderDetailsChange change;
            const QString type = rows(u"SELECT order_type FROM orders WHERE id = ?"_s, {orderId})
                                     .value(0)
                                     .value(u"order_type"_s)
                                     .toString();
            int updates = 1;
            if (chance(30)) {
                // Only the current type: audited, yet no row update.
                change.orderType = type;
                updates = 0;
            } else {
                if (chance(40)) {
                    change.orderType = pick(2) == 0 ? u"delivery"_s : u"takeaway"_s;
                }
                // Set on every pass through this branch, so the change always holds something
                // besides the type and is expected to raise the revision once. Values run from -1
                // to 4.
                change.guests = pick(6) - 1;
                if (chance(50)) {
                    change.customerPhone = chance(30) ? u" "_s : u"+962 79 0123456"_s;
                }
            }
            return {u"details"_s, orderId, updates, [this, actor, orderId, change]() -> QCoro::Task<> {
                        co_await orders.updateDetails(orderId, actor, change);
                    }};
        }
        case 5:
            return {u"request bill"_s, orderId, 1,
                [this, actor, orderId]() -> QCoro::Task<> { co_await orders.requestBill(orderId, actor); }};
        case 6:
            return {u"print bill"_s, orderId, 1, [this, actor, orderId]() -> QCoro::Task<> {
                        co_await orders.markBillPrinted(orderId, actor);
                    }};
        case 7: {
            const QString target = tableIds.at(pick(10));
            const QString current = rows(u"SELECT table_id FROM orders WHERE id = ?"_s, {orderId})
                                        .value(0)
                                        .value(u"table_id"_s)
                                        .toString();
            // Moving to the table the order already has must succeed without touching the row, yet
            // it is still audited. A table held by another open order is a possible target too,
            // and there the move has to be refused.
            return {u"move"_s, orderId, target == current ? 0 : 1,
                [this, actor, orderId, target]() -> QCoro::Task<> {
                    co_await orders.transferOrder(orderId, target, actor);
                }};
        }
        case 8: {
            std::optional<QString> waiter;
            // 0 and 1 pick a real waiter, 2 an unknown one, and 3 leaves the value unset, which
            // asks for no waiter at all.
            const int w = pick(4);
            if (w < 2) {
                waiter = waiterIds.at(w);
            } else if (w == 2) {
                waiter = u"no-such-waiter"_s;
            }
            return {u"assign"_s, orderId, 1, [this, actor, orderId, waiter]() -> QCoro::Task<> {
                        co_await orders.assignWaiter(orderId, waiter, actor);
                    }};
        }
        case 9: {
            // What a checkout leaves: the order closed, its lines kept.
            return {u"pay"_s, orderId, 1,
                [orderId]() -> QCoro::Task<> {
                    const QString now = nowIso();
                    co_await DatabaseService::instance().transaction([orderId, now](Connection& tx) {
                        // The result is dropped: the call is here to refuse an order that is not
                        // open. Without it an ended order would be closed again and no longer
                        // match its copy in `finals`.
                        OrderRepository::loadOpenOrder(tx, orderId);
                        OrderRepository::updateOrderRow(
                            tx, orderId, {{u"status"_s, u"closed"_s}, {u"closed_at"_s, now}}, now);
                    });
                },
                true};
        }
        default: {
            const bool requireEmpty = chance(50);
            return {u"cancel"_s, orderId, 1, [this, actor, orderId, requireEmpty]() -> QCoro::Task<> {
                        co_await orders.cancelOrder(orderId, actor, u" done "_s, requireEmpty);
                    }};
        }
        }
    }

    void checkInvariants(const std::string& where)
    {
        const ValueRows open
            = rows(u"SELECT id, subtotal, total, discount_amount, table_id FROM orders WHERE "
                   u"status IN ('open','bill_requested','billed')"_s);
        std::set<QString> tables;
        for (const ValueRow& order : open) {
            const QString id = order.value(u"id"_s).toString();
            // COALESCE turns the sum of an order without lines into 0, where SUM alone would give
            // NULL.
            const qint64 sum = rows(
                u"SELECT COALESCE(SUM(line_total), 0) AS s FROM order_items WHERE order_id = ?"_s, {id})
                                   .value(0)
                                   .value(u"s"_s)
                                   .toLongLong();
            // Subtotal and total are both the plain sum of the lines. Line discounts are already
            // inside line_total, and the order's own discount has to stay 0.
            ASSERT_EQ(order.value(u"subtotal"_s).toLongLong(), sum) << where;
            ASSERT_EQ(order.value(u"total"_s).toLongLong(), sum) << where;
            ASSERT_EQ(order.value(u"discount_amount"_s).toLongLong(), 0) << where;
            if (!order.value(u"table_id"_s).isNull()) {
                // insert reports false for a value the set already holds, so a second open order
                // on the same table fails here. Orders without a table are skipped.
                ASSERT_TRUE(tables.insert(order.value(u"table_id"_s).toString()).second) << where;
            }
        }
        for (const ValueRow& item : rows(u"SELECT * FROM order_items"_s)) {
            // The add-ons are part of the unit price, the product is rounded once, and the
            // discount comes off afterwards. A latte with oat at quantity 0.5 and discount 20
            // gives 378 × 0.5 = 189, then 169. Lines of ended orders are checked too.
            const qint64 gross = roundMinorUnits(static_cast<double>(item.value(u"unit_price"_s).toLongLong()
                                                     + item.value(u"addons_amount"_s).toLongLong())
                * item.value(u"qty"_s).toDouble());
            ASSERT_EQ(item.value(u"line_total"_s).toLongLong(),
                gross - item.value(u"discount_amount"_s).toLongLong())
                << where;
        }
        // Equal counts mean that no two lines of an order share a position and that none is NULL,
        // which DISTINCT would leave out. Gaps are allowed.
        const ValueRows positions
            = rows(u"SELECT order_id, COUNT(*) AS n, COUNT(DISTINCT position) AS p FROM "
                   u"order_items GROUP BY order_id"_s);
        for (const ValueRow& row : positions) {
            ASSERT_LE(row.value(u"n"_s).toInt(), OrderRepository::kMaxItems) << where;
            ASSERT_EQ(row.value(u"n"_s), row.value(u"p"_s)) << where;
        }
        for (auto it = finals.cbegin(); it != finals.cend(); ++it) {
            // The whole row is compared, so a change to any column of an ended order is caught,
            // its revision and timestamps included.
            ASSERT_EQ(rows(u"SELECT * FROM orders WHERE id = ?"_s, {it.key()}).value(0), it.value()) << where;
        }
        // None of the operations may move stock. That includes the payment step, which changes
        // only the order row.
        ASSERT_TRUE(rows(u"SELECT id FROM stock_movements"_s).isEmpty()) << where;
        ASSERT_EQ(rows(u"SELECT id, stock_qty FROM products ORDER BY id"_s), stockBefore) << where;
    }

    std::mt19937 random{20261216};
    QStringList tableIds;
    QStringList waiterIds;
    QList<Actor> actors;
    test::TestProduct latte;
    ValueRows stockBefore;
    // The id made by the current step's create. It is cleared before each step, so empty means
    // that no order was created.
    QString created;
    QHash<QString, ValueRow> finals; // closed and cancelled orders as they were when they ended
};

TEST_F(OrderInvariantsTest, EveryStepKeepsTheOrdersConsistent)
{
    int succeeded = 0;
    int refused = 0;
    for (int step = 0; step < 400; ++step) {
        Step s = randomStep();
        const std::string where = "step " + std::to_string(step) + " " + s.name.toStdString();
        // Drawing the step only reads the database, so this still shows the state before the
        // operation.
        const test::OrderTest::Snapshot before = snapshot();
        // Revisions of all the orders, not just the target, so a step that touches some other
        // order is noticed.
        QHash<QString, qint64> revisions;
        for (const ValueRow& row : rows(u"SELECT id, revision FROM orders"_s)) {
            revisions.insert(row.value(u"id"_s).toString(), row.value(u"revision"_s).toLongLong());
        }
        created.clear();
        bool ok = true;
        // Only an AppException counts as a refusal. Any other exception leaves the loop and fails
        // the test.
        try {
            await(s.run());
        } catch (const AppException&) {
            ok = false;
        }
        if (!ok) {
            ++refused;
            // The snapshot also holds the audit and event counts, so a refused step must have
            // neither recorded nor announced anything.
            ASSERT_EQ(snapshot(), before) << where;
        } else {
            ++succeeded;
            const test::OrderTest::Snapshot after = snapshot();
            if (!s.checkout) {
                ASSERT_EQ(after.audits, before.audits + 1) << where;
                // At least one event and not exactly one, since a step may announce more than one
                // change.
                ASSERT_GT(after.events, before.events) << where;
            }
            // A created order is not in `revisions`, which was read before the step. After a
            // create, every order in the map must therefore keep its revision, and the new one is
            // checked on its own below.
            const QString target = s.orderId.isEmpty() ? created : s.orderId;
            for (auto it = revisions.cbegin(); it != revisions.cend(); ++it) {
                // A target at revision 4 must be at 5 after a bill request, but still at 4 after a
                // move to its own table.
                const qint64 expected = it.value() + (it.key() == target ? s.updates : 0);
                ASSERT_EQ(revisionOf(it.key()), expected) << where;
            }
            if (!created.isEmpty()) {
                ASSERT_EQ(revisionOf(created), 1) << where;
            }
        }
        checkInvariants(where);
        // Done after checkInvariants, so orders that ended earlier are compared with their old
        // copy before it is overwritten. The other way round, each row would be compared with
        // itself.
        for (const ValueRow& row : rows(u"SELECT * FROM orders WHERE status IN ('closed','cancelled')"_s)) {
            finals.insert(row.value(u"id"_s).toString(), row);
        }
    }
    // The run exercises both sides.
    EXPECT_GT(succeeded, 100);
    EXPECT_GT(refused, 50);
    const ValueRows ended
        = rows(u"SELECT DISTINCT status FROM orders WHERE status IN ('closed','cancelled')"_s);
    // Both ways of ending an order must have occurred, or the checks on ended orders would have
    // covered only one of them.
    EXPECT_EQ(ended.size(), 2);
}

} // namespace
} // namespace zavod
