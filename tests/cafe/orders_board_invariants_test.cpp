/*
 * Runs 120 random steps over a changing set of orders and compares the board with the database
 * after each one. A step opens, extends, pays or cancels an order, mostly through the order calls
 * and sometimes through the controller. checkBoard then lets the reload finish, walks the history
 * pages and matches both tabs together against the orders table. The random engine, tables, waiter
 * and shift belong to the fixture, so each step builds on what the earlier ones left.
 */
#include "core/clock.h"
#include "orders_board_fixture.h"
#include "pos/checkout_sale.h"
#include "shifts/shift_repository.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::await;

std::set<QString> idsOf(const QList<Order>& orders)
{
    std::set<QString> ids;
    for (const Order& order : orders) {
        ids.insert(order.id);
    }
    return ids;
}

// A fixed-seed run of orders opened, added to, paid and cancelled by the till, a waiter's phone
// and the board itself, checking after each reload that the board shows every order exactly once
// and in the right tab, and that a cancel from the board moves no stock and writes no sale.
class OrdersBoardInvariantsTest : public test::OrdersBoardTest {
protected:
    void SetUp() override
    {
        OrdersBoardTest::SetUp();
        for (int i = 1; i <= 6; ++i) {
            tableIds << addTable(u"T"_s + QString::number(i)).id;
        }
        waiter = waiterActor(addWaiter(u"sara"_s));
        shiftId = await(ShiftRepository().openShift(0, owner().id)).id;
        // Paying takes stock; the run is about orders, not about running out.
        exec(u"UPDATE products SET stock_qty = 100000"_s);
    }

    // Gives 0 to n - 1, so n must be above zero: a draw of 20 with n = 6 gives 2.
    int pick(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

    QList<Order> openOrders() { return await(orders.listOpenOrders()); }

    static CartLine lineOf(const OrderItem& item)
    {
        // Prices and discount come from the order item and not from the product, so the sale is
        // built from what the order recorded.
        CartLine l;
        l.productId = item.productId;
        l.name = item.productName;
        l.unitPrice = item.unitPrice;
        l.costPrice = item.costPrice;
        l.qty = item.qty;
        l.discountAmount = item.discountAmount;
        return l;
    }

    // One random step; false when it had nothing to act on.
    bool step()
    {
        const QList<Order> open = openOrders();
        const Actor actor = pick(2) == 0 ? user() : waiter;
        // With no open order the only possible step is to open one. Otherwise 0 opens, 1 and 2 add
        // items, 3 pays, 4 cancels as the waiter and 5 cancels from the board, so adding is twice
        // as likely as any other kind.
        const int kind = open.isEmpty() ? 0 : pick(6);
        if (kind == 0) {
            if (pick(2) == 0) {
                const QString table = tableIds.at(pick(int(tableIds.size())));
                // A table already taken is refused; that too is a step.
                test::failureOf(orders.openTableOrder(actor, table, {line(cola, 1 + pick(3))}));
                return true;
            }
            OrderDraft draft;
            draft.orderType = pick(2) == 0 ? u"takeaway"_s : u"delivery"_s;
            // The ending runs from 3000 to 3899, so two orders may share a phone.
            draft.customerPhone = u"0100 200 %1"_s.arg(3000 + pick(900));
            await(orders.createOrder(user(), draft, {line(tea, 1)}));
            return true;
        }
        const Order order = open.at(pick(int(open.size())));
        switch (kind) {
        case 1:
        case 2:
            await(orders.addItems(order.id, {line(pick(2) == 0 ? cola : tea, 1 + pick(2))}, actor));
            return true;
        case 3: {
            // Paying needs the items and the revision, so the order is read again with the flag
            // set instead of using the list entry.
            const Order full = await(orders.getOrder(order.id, true)).value();
            if (full.items.isEmpty()) {
                return false;
            }
            QList<CartLine> lines;
            qint64 due = 0;
            // The single cash payment is the sum of the line totals, so lines of 300 and 150 are
            // paid with 450.
            for (const OrderItem& item : full.items) {
                lines << lineOf(item);
                due += item.lineTotal();
            }
            const CheckoutSale sale = buildCheckoutSale(lines, 0,
                {PaymentDraft{u"cash"_s, due, std::nullopt}}, {std::nullopt, owner().id, shiftId},
                Clock::current().now().toUTC(), [] { return newId(); });
            await(orders.checkout(currentActor(), {.orderId = full.id, .expectedRevision = full.revision},
                sale.payments, sale.sale, sale.items));
            return true;
        }
        case 4:
            await(orders.cancelOrder(order.id, waiter, u"phone"_s));
            return true;
        default: {
            // From the board: whatever it does to the order, it touches no stock and no sale.
            const auto before = std::pair(tableRows(u"stock_movements"_s), tableRows(u"sales"_s));
            // EXPECT is used because ASSERT works only in functions returning void; a failure here
            // is recorded, but the run goes on.
            EXPECT_TRUE(await(controller().cancelOrder(order, u"board"_s)));
            EXPECT_EQ(std::pair(tableRows(u"stock_movements"_s), tableRows(u"sales"_s)), before);
            return true;
        }
        }
    }

    void checkBoard(int at)
    {
        settle();
        // Both counts come straight from the table, so the board is measured against something it
        // did not compute. The two status lists do not overlap.
        const int openCount = rows(u"SELECT COUNT(*) AS n FROM orders WHERE status IN "
                                   u"('open','bill_requested','billed')"_s)
                                  .value(0)
                                  .value(u"n"_s)
                                  .toInt();
        const int doneCount
            = rows(u"SELECT COUNT(*) AS n FROM orders WHERE status IN ('closed','cancelled')"_s)
                  .value(0)
                  .value(u"n"_s)
                  .toInt();
        const QList<Order> shownOpen = controller().openOrders.value();
        ASSERT_EQ(shownOpen.size(), openCount) << "step " << at;
        ASSERT_EQ(controller().shownOpenOrders.value().size(), openCount) << "step " << at;
        ASSERT_EQ(controller().historyTotal.value(), doneCount) << "step " << at;
        std::set<QString> history;
        // Rounds up: with a page size of 10, 21 finished orders give 30 / 10 = 3 pages, and none
        // give 9 / 10 = 0, which skips the loop.
        const int pages
            = (doneCount + OrdersBoardController::kPageSize - 1) / OrdersBoardController::kPageSize;
        for (int page = 1; page <= pages; ++page) {
            await(controller().loadHistoryPage(page));
            for (const Order& order : controller().historyOrders.value()) {
                ASSERT_FALSE(order.isOpen()) << "step " << at;
                ASSERT_TRUE(history.insert(order.id).second) << "step " << at << ": twice in the history";
            }
        }
        std::set<QString> everything;
        for (const ValueRow& row : rows(u"SELECT id FROM orders"_s)) {
            everything.insert(row.value(u"id"_s).toString());
        }
        // A set hides repeats, but the list size already matched the count, so an open order
        // listed twice would leave another one out and fail the last comparison.
        std::set<QString> shown = idsOf(shownOpen);
        for (const QString& id : history) {
            ASSERT_TRUE(shown.insert(id).second) << "step " << at << ": in both tabs";
        }
        ASSERT_EQ(shown, everything) << "step " << at;
        // The loop ended on the last page; going back to the first gives the next step the same
        // starting page. A single page needs no return.
        if (pages > 1) {
            await(controller().loadHistoryPage(1));
        }
    }

    // The fixed seed gives the same sequence of draws in each run, and a new fixture object starts
    // it afresh.
    std::mt19937 random{20261216};
    QStringList tableIds;
    Actor waiter;
    QString shiftId;
};

TEST_F(OrdersBoardInvariantsTest, EveryOrderIsInExactlyOneTabAfterEveryReload)
{
    openAndLoad();
    int acted = 0;
    for (int i = 0; i < 120; ++i) {
        if (step()) {
            ++acted;
        }
        checkBoard(i);
        // A failed ASSERT leaves only checkBoard, so the loop has to stop here itself or later
        // steps would bury the first failure.
        if (HasFatalFailure()) {
            return;
        }
    }
    // Guards against a run that proves little: at most 19 of the 120 steps may find nothing to act
    // on, and the history must not end up empty.
    EXPECT_GT(acted, 100);
    EXPECT_GT(controller().historyTotal.value(), 0);
}

} // namespace
} // namespace zavod
