/*
 * Checks what the till asks, does and stores when a table is picked, an order is moved or an open
 * order is resumed. Orders made directly through the store set the scene, and the results are read
 * from both the till and the database. The questions to the cashier are passed in as callbacks
 * that note what they were asked and return a scripted answer. Cases within a test share one till
 * and one database, so rows left by one case are still there for the next.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/notification_sink.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The till's table picks and the open orders list, on a real database.
class CafeTablesTest : public test::CafePosTest {
protected:
    void SetUp() override
    {
        CafePosTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
        milk = addProduct(u"Milk"_s, 200, std::nullopt, std::nullopt, 20);
    }

    // Reads the table anew at each call, so its status takes in orders stored since the last one.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; a missing
    // table is reported and an empty one returned.
    TableWithOrder tableWithOrder(const QString& id)
    {
        const std::optional<TableWithOrder> read = test::await(CafeTableRepository().getTableWithOrder(id));
        EXPECT_TRUE(read);
        return read.value_or(TableWithOrder{});
    }

    // Three different products make three cart lines, the count of 3 that the questions are
    // expected to show.
    void addThreeLines()
    {
        for (const Product& p : {tea, cake, milk}) {
            pos().addProductQty1(p);
        }
    }

    // Counts orders of every status, closed and cancelled ones too.
    int orderCount() { return rows(u"SELECT COUNT(*) AS n FROM orders"_s).value(0).value(u"n"_s).toInt(); }

    Product tea;
    Product cake;
    Product milk;
};

// The cases call confirmAddToTable alone, which decides without applying the pick, so T1 is still
// free and T5 still occupied when later cases need them.
TEST_F(CafeTablesTest, APickGoesAheadAsItsModeAndTheCartAllow)
{
    openCafePos();
    const CafeTable free = addTable(u"T1"_s);
    const CafeTable busy = addTable(u"T5"_s);
    test::await(orders.openTableOrder(currentActor(), busy.id, {lineOf(milk, 1)}));
    struct Case {
        const char* what;
        bool move;
        bool occupied;
        std::function<void()> arrange;
        bool answer; // what the question answers when it is asked
        std::optional<int> asked; // the count it was asked with; none when not asked
        bool goesAhead;
    };
    // The answers are chosen to expose a question that should not be asked. An occupied table in
    // move mode has a scripted yes and must still be turned down, while a free table has a
    // scripted no and must still go ahead.
    const QList<Case> cases{
        {"a free table takes three lines unasked", false, false, [&] { addThreeLines(); }, false,
            std::nullopt, true},
        {"an occupied table asks about three lines, yes", false, true, [&] { addThreeLines(); }, true, 3,
            true},
        {"an occupied table asks about three lines, no", false, true, [&] { addThreeLines(); }, false, 3,
            false},
        {"an empty cart asks nothing", false, true, [] {}, false, std::nullopt, true},
        {"a loaded order carries nothing and asks nothing", false, true,
            [&] { test::await(pos().openOrder(saveTakeaway({lineOf(tea, 2)}).id)); }, false, std::nullopt,
            true},
        {"move mode takes a free table", true, false, [&] { addThreeLines(); }, true, std::nullopt, true},
        {"move mode ignores an occupied table", true, true, [&] { addThreeLines(); }, true, std::nullopt,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        c.arrange();
        // Stays empty unless the callback runs, so comparing it with the case shows both whether
        // the question was asked and with which count.
        std::optional<int> asked;
        QString askedTable;
        const bool goesAhead
            = test::await(pos().confirmAddToTable(tableWithOrder(c.occupied ? busy.id : free.id), c.move,
                [&](int count, QString table) -> QCoro::Task<bool> {
                    asked = count;
                    askedTable = table;
                    co_return c.answer;
                }));
        EXPECT_EQ(goesAhead, c.goesAhead);
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(askedTable, u"T5"_s);
        }
    }
}

TEST_F(CafeTablesTest, SavingADineInCartGoesThroughTheChooserToTheTable)
{
    openCafePos();
    const CafeTable table = addTable(u"T2"_s);
    bool shown = false;
    // Takes the place of the chooser dialog and follows the two steps of a pick: confirm, then
    // apply if allowed. The question passed on is empty, since T2 is free and nothing should be
    // asked.
    pos().setShowTableChooser([&](PosController& controller, bool move) -> QCoro::Task<> {
        shown = true;
        EXPECT_FALSE(move);
        const TableWithOrder picked = tableWithOrder(table.id);
        if (co_await controller.confirmAddToTable(picked, move, {})) {
            co_await controller.applyTablePick(picked, move);
        }
    });
    // The cart is dine-in but has no table yet, which is why saving has to go through the chooser.
    pos().orderType = u"dine_in"_s;
    addThreeLines();
    test::await(pos().saveOrder());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->tableId, table.id);
    // Read from the store, this shows that the cart's three lines were saved with the order and
    // are not just held by the till.
    EXPECT_EQ(storedOrder(pos().currentOrder.value()->id)->items.size(), 3);
    EXPECT_FALSE(pos().tablesPanelOpen());
}

TEST_F(CafeTablesTest, MovingTheOrderNeedsAFreeActiveTable)
{
    openCafePos();
    const CafeTable from = addTable(u"T1"_s);
    const CafeTable to = addTable(u"T2"_s);
    const CafeTable taken = addTable(u"T3"_s);
    test::await(orders.openTableOrder(currentActor(), taken.id, {lineOf(milk, 1)}));
    const Order order = test::await(orders.openTableOrder(currentActor(), from.id, {lineOf(tea, 1)}));
    test::await(pos().openOrder(order.id));
    struct Case {
        const char* what;
        QString target;
        bool throughPick; // as the chooser's pick, else straight to the store
        QString tableAfter;
        bool refused;
    };
    // The order of the cases matters: the first two must leave the order on T1, and the last one
    // moves it to T2.
    const QList<Case> cases{
        {"the chooser's pick of an occupied table does nothing", taken.id, true, from.id, false},
        {"an occupied table is refused by the store", taken.id, false, from.id, true},
        {"a free table takes the order", to.id, true, to.id, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing for each case makes the error count below belong to that case alone.
        clearNotifications();
        // The two ways differ in how they turn down an occupied table: the pick stops silently,
        // while the direct move reaches the store and shows one error.
        if (c.throughPick) {
            test::await(pos().applyTablePick(tableWithOrder(c.target), true));
        } else {
            test::await(pos().moveOrderToTable(c.target));
        }
        EXPECT_EQ(storedOrder(order.id)->tableId, c.tableAfter);
        ASSERT_TRUE(pos().currentOrder.value());
        EXPECT_EQ(pos().currentOrder.value()->tableId, c.tableAfter);
        EXPECT_EQ(messagesOf(NotificationKind::error).size(), c.refused ? 1 : 0);
        // A move, refused or not, must leave the lines on the till as they were.
        EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
    }
}

// Goes through each answer to the unsaved cart question. Wherever the resume stops, the cart must
// keep its three lines and the target must stay unopened.
TEST_F(CafeTablesTest, ResumingAnOpenOrderAsksAboutAnUnsavedCartFirst)
{
    openCafePos();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::optional<UnsavedSaleChoice> answer;
        std::optional<int> asked;
        bool opened;
        int created; // orders the resume saved from the cart
    };
    const QList<Case> cases{
        {"an empty cart is not asked about", [] {}, std::nullopt, std::nullopt, true, 0},
        {"no answer stops", [&] { addThreeLines(); }, std::nullopt, 3, false, 0},
        {"discard empties the cart", [&] { addThreeLines(); }, UnsavedSaleChoice::discard, 3, true, 0},
        {"save keeps the cart as an order", [&] { addThreeLines(); }, UnsavedSaleChoice::save, 3, true, 1},
        {"a save the store refuses stops",
            [&] {
                // A dine-in cart without a table is what makes the save fail in this case, so the
                // resume must stop and not lose the cart.
                pos().orderType = u"dine_in"_s;
                addThreeLines();
            },
            UnsavedSaleChoice::save, 3, false, 0},
        {"a loaded order is not asked about",
            [&] { test::await(pos().openOrder(saveTakeaway({lineOf(milk, 1)}).id)); }, std::nullopt,
            std::nullopt, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        c.arrange();
        // The target is saved through the store, which leaves the cart just arranged on the till
        // alone.
        const Order target = saveTakeaway({lineOf(cake, 2)});
        // Counted after the target and any order from arrange are stored, so the difference at the
        // end is what the resume itself saved.
        const int before = orderCount();
        std::optional<int> asked;
        int closed = 0;
        test::await(pos().resumeOrder(
            target.id,
            [&](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
                asked = count;
                co_return c.answer;
            },
            [&] { ++closed; }));
        EXPECT_EQ(asked, c.asked);
        // The second callback must run once when the order opens and not at all when the resume
        // stops.
        EXPECT_EQ(closed, c.opened ? 1 : 0);
        const bool shown = pos().currentOrder.value() && pos().currentOrder.value()->id == target.id;
        EXPECT_EQ(shown, c.opened);
        if (c.opened) {
            // The cart then holds the target's line alone, with nothing left over from the earlier
            // cart.
            EXPECT_EQ(cartNames(), QStringList{u"Cake x2"_s});
        } else {
            EXPECT_EQ(pos().cart.value().size(), 3);
        }
        EXPECT_EQ(orderCount() - before, c.created);
    }
}

TEST_F(CafeTablesTest, AnOrderClosedMeanwhileIsNotOpened)
{
    openCafePos();
    const Order order = saveTakeaway({lineOf(tea, 1)});
    // The cancellation goes through the store, as if done elsewhere after the order was listed.
    test::await(orders.cancelOrder(order.id, currentActor(), u"gone"_s));
    clearNotifications();
    int closed = 0;
    test::await(pos().resumeOrder(order.id, {}, [&] { ++closed; }));
    // The callback runs here although nothing is opened, unlike when the cashier stops the resume;
    // the error message tells why.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_EQ(messagesOf(NotificationKind::error), QStringList{u"This order is not open any more."_s});
}

TEST_F(CafeTablesTest, TheOpenOrdersListLeavesOutTableOrders)
{
    const CafeTable table = addTable(u"T1"_s);
    test::await(orders.openTableOrder(currentActor(), table.id, {lineOf(tea, 1)}));
    const Order first = saveTakeaway({lineOf(cake, 1)});
    const Order second = test::await(orders.createOrder(currentActor(),
        OrderDraft{.orderType = u"delivery"_s, .customerPhone = u"0100 555 1234"_s}, {lineOf(milk, 1)}));
    // The till is opened after the three orders are stored, so its own loading has to find them.
    openCafePos();
    waitIdleTill();
    QStringList listed;
    for (const Order& o : pos().openOrders.value()) {
        listed << o.id;
    }
    // The later order comes first, the delivery is listed beside the takeaway, and the order on T1
    // is absent.
    EXPECT_EQ(listed, (QStringList{second.id, first.id}));
}

} // namespace
} // namespace zavod
