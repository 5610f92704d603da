// The tables screen handing a table to the open till while the till holds unsaved lines.
#include "cafe/pos_hand_off.h"
#include "cafe/tables_controller.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

class TablesHandOffTest : public test::CafePosTest {
protected:
    // Gives the names in cart order without quantities, so two cakes on one line count as one
    // entry.
    QStringList cartNames()
    {
        QStringList names;
        for (const CartLine& line : pos().cart.value()) {
            names << line.name;
        }
        return names;
    }
};

TEST_F(TablesHandOffTest, OpeningATableWhileTheTillHoldsUnsavedLinesAsksFirst)
{
    const Product tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
    const Product cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
    const Product milk = addProduct(u"Milk"_s, 200, std::nullopt, std::nullopt, 20);
    const CafeTable t1 = addTable(u"T1"_s);
    // The table has its own order with two cakes before the till opens. The till's cart below also
    // has a cake, so the two sales can be told apart by their lines, not by that name.
    const Order tableOrder = await(orders.openTableOrder(currentActor(), t1.id, {lineOf(cake, 2)}));
    openCafePos();
    pos().addProductQty1(tea);
    pos().addProductQty1(cake);
    pos().addProductQty1(milk);
    const QStringList lines = cartNames();
    ASSERT_EQ(lines.size(), 3);

    TablesController tables;
    // The callback reads this variable when it is asked, so the test changes the reply between
    // calls. Empty means the question was cancelled.
    std::optional<UnsavedSaleChoice> answer;
    QList<int> asked;
    tables.setAskUnsavedCart([&](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
        asked.append(count);
        co_return answer;
    });
    tables.open();
    // open() loads in the background, and the first card can be taken only once the tables have
    // arrived.
    ASSERT_TRUE(
        test::waitFor([&] { return !tables.loading.value() && !tables.floorTables.value().isEmpty(); }));
    const TableWithOrder card = tables.floorTables.value().first();
    const qsizetype ordersBefore = rows(u"SELECT id FROM orders"_s).size();

    // Cancelled: both screens stay as they were.
    await(tables.onCardAction(card, TableCardAction::open));
    waitIdleTill();
    EXPECT_EQ(asked, QList<int>{3});
    // A cancelled question must leave no request behind, or the till would pick it up later and
    // replace the cart.
    EXPECT_EQ(pendingPosOpenRequest().value(), std::nullopt);
    EXPECT_EQ(cartNames(), lines);
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_EQ(rows(u"SELECT id FROM orders"_s).size(), ordersBefore);

    // Saved: the lines become a takeaway order and the till shows the table's order.
    answer = UnsavedSaleChoice::save;
    await(tables.onCardAction(card, TableCardAction::open));
    // The request is cleared once the till has taken it; before that the cart may still show the
    // old lines.
    ASSERT_TRUE(test::waitFor([] { return !pendingPosOpenRequest().value(); }));
    waitIdleTill();
    // Leaves out the table's order and counts the lines of whatever else was stored: one takeaway
    // order with the three lines from the cart.
    const ValueRows saved = rows(u"SELECT o.order_type AS type, COUNT(i.id) AS n FROM orders o JOIN "
                                 u"order_items i ON i.order_id = o.id "
                                 "WHERE o.id <> ? GROUP BY o.id"_s,
        {tableOrder.id});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.value(0).value(u"type"_s), u"takeaway"_s);
    EXPECT_EQ(saved.value(0).value(u"n"_s), 3);
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->id, tableOrder.id);
    EXPECT_EQ(cartNames(), QStringList{u"Cake"_s});
    tables.close();
}

} // namespace
} // namespace zavod
