/*
 * Checks the actions behind the till's page: stepping and removing cart lines, editing a line that
 * belongs to a café order, tapping products and choosing categories. The tests use the fixture's
 * writes without events on purpose, so that the controller's knowledge lags behind the database.
 * What it then shows or asks tells whether it used what it had loaded or read again.
 */
#include "core/async.h"
#include "data/database_service.h"
#include "pos_fixture.h"
#include "products/product_repository.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosPageControllerTest : public test::PosTest { };

TEST_F(PosPageControllerTest, TheStepperAndRemoveChangeOnlyTheLineAtAValidIndex)
{
    enum class Op { increment, decrement, remove };
    struct Case {
        double qty;
        Op op;
        qsizetype index;
        QStringList expected;
    };
    const Case cases[] = {
        {1, Op::decrement, 0, {u"Cake x1"_s}}, // 1 − 1 leaves nothing: the line goes
        {2.5, Op::decrement, 0, {u"Tea x1.5"_s, u"Cake x1"_s}},
        {0.5, Op::decrement, 0, {u"Cake x1"_s}},
        {2.5, Op::increment, 0, {u"Tea x3.5"_s, u"Cake x1"_s}},
        {2, Op::remove, 0, {u"Cake x1"_s}},
        {1, Op::increment, 1, {u"Tea x1"_s, u"Cake x2"_s}},
        {1, Op::increment, -1, {u"Tea x1"_s, u"Cake x1"_s}},
        {1, Op::decrement, 2, {u"Tea x1"_s, u"Cake x1"_s}},
        {1, Op::remove, 7, {u"Tea x1"_s, u"Cake x1"_s}},
    };
    const Product tea = addProduct(u"Tea"_s, 150);
    const Product cake = addProduct(u"Cake"_s, 400);
    openPos();
    for (const Case& c : cases) {
        // The till stays open for all cases, so each one starts by emptying the cart the last one
        // left.
        pos().resetSale();
        pos().addProduct(tea, c.qty);
        pos().addProductQty1(cake);
        switch (c.op) {
        case Op::increment:
            pos().incrementLine(c.index);
            break;
        case Op::decrement:
            pos().decrementLine(c.index);
            break;
        case Op::remove:
            pos().removeLine(c.index);
            break;
        }
        EXPECT_EQ(cartNames(), c.expected) << c.qty << " at " << c.index;
        // Added up from the lines themselves to check unitCount(). For tea 1.5 and cake 1 that is
        // 2.5 units, while lineCount() is 2.
        double units = 0;
        for (const CartLine& line : pos().cart.value()) {
            units += line.qty;
        }
        EXPECT_EQ(pos().lineCount(), c.expected.size());
        EXPECT_DOUBLE_EQ(pos().unitCount(), units);
    }
    pos().resetSale();
    EXPECT_EQ(pos().lineCount(), 0);
    EXPECT_DOUBLE_EQ(pos().unitCount(), 0.0);
}

TEST_F(PosPageControllerTest, ALineOfALoadedCafeOrderIsTheOrdersAndIsNotChangedInTheCart)
{
    const Product tea = addProduct(u"Tea"_s, 150);
    openPos();
    pos().addProduct(tea, 2);
    CartLine line = pos().cart.value().first();
    // Marks a copy of the line as belonging to an order item and puts it back by replacing the
    // whole list.
    line.orderItemId = u"item-1"_s;
    pos().cart = QList<CartLine>{line};
    // Without a loaded order the item id means nothing: the line is a local one.
    EXPECT_EQ(pos().orderItemIdOf(line), std::nullopt);

    Order order;
    order.id = u"order-1"_s;
    pos().currentOrder = order;
    EXPECT_EQ(pos().orderItemIdOf(line), std::optional(u"item-1"_s));
    QList<QList<CartLine>> shown;
    // Records every value the cart takes, so a local change would be caught even if it were undone
    // before the end.
    const QPropertyNotifier watch = pos().cart.addNotifier([this, &shown] { shown << pos().cart.value(); });
    pos().incrementLine(0);
    pos().decrementLine(0);
    pos().removeLine(0);
    // The three calls return before their edits are finished, so the checks wait until none is
    // pending.
    ASSERT_TRUE(test::waitFor([this] { return !pos().orderEditsPending(); }));
    test::drainEvents();
    // The changes went to the order, which is not stored: each was refused and the till dropped
    // the order. The cart never showed a change of its own.
    for (const QList<CartLine>& cart : shown) {
        // An empty cart is allowed because dropping the order clears its lines; any other quantity
        // would be a change made in the cart.
        EXPECT_TRUE(cart.isEmpty() || cart == QList<CartLine>{line});
    }
    EXPECT_FALSE(pos().currentOrder.value());
    // EXPECT does not stop a test, so this removes the order even if the check above failed,
    // before the till is closed.
    pos().currentOrder = std::nullopt;
}

TEST_F(PosPageControllerTest, ATapAddsOneUnitOrOpensTheOptionsAskingTheDatabaseOnlyWithoutAMark)
{
    const Product tea = addProduct(u"Tea"_s, 150);
    const Product burger = addProduct(u"Burger"_s, 900);
    const Product shirt = addProduct(u"Shirt"_s, 100);
    addVariants(shirt.id, u"Size"_s, {u"S"_s, u"M"_s});
    openPos();
    // No add-on group exists: nothing needs a look-up, only the variants open the dialog.
    Product flagged = shirt;
    flagged.hasVariants = true;
    // The answer has three states: true and false are known without a look-up, and nullopt means
    // that only the database can tell.
    EXPECT_EQ(pos().productNeedsOptions(tea), std::optional(false));
    EXPECT_EQ(pos().productNeedsOptions(flagged), std::optional(true));
    EXPECT_TRUE(pos().showsOptionsMark(flagged));
    EXPECT_FALSE(pos().showsOptionsMark(tea));
    test::await(pos().onProductTap(tea));
    EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
    EXPECT_TRUE(shownRequests.isEmpty());

    addGroup(burger.id, u"Sauce"_s, 0, 0, {u"Ketchup"_s});
    pos().resetSale();
    settle();
    // addGroup() sends no event, so the marks are brought up to date by an explicit reload.
    test::await(pos().reload());
    waitIdle();
    ASSERT_TRUE(pos().addonGroupsExist());
    EXPECT_EQ(pos().productNeedsOptions(burger), std::optional(true));
    EXPECT_TRUE(pos().showsOptionsMark(burger));
    // Groups exist now, so this false has to come from the mark read with the page, no longer from
    // there being no groups at all.
    EXPECT_EQ(pos().productNeedsOptions(tea), std::optional(false));

    struct Case {
        Product product;
        bool dialog;
        QStringList cart;
    };
    // A product made after the page was read has no mark: the tap asks the database.
    const Product fries = addProduct(u"Fries"_s, 300);
    addGroup(fries.id, u"Dip"_s, 0, 0, {u"Mayo"_s});
    // Water is as unknown to the page as fries, but the look-up finds no group, so the tap adds it
    // directly. The two cover both outcomes of asking the database.
    const Product water = addProduct(u"Water"_s, 50);
    EXPECT_EQ(pos().productNeedsOptions(fries), std::nullopt);
    const Case cases[] = {
        {tea, false, {u"Tea x1"_s}},
        {burger, true, {}},
        {flagged, true, {}},
        {fries, true, {}},
        {water, false, {u"Water x1"_s}},
    };
    // No answer is set, so each dialog is dismissed and its case ends with an empty cart.
    for (const Case& c : cases) {
        pos().resetSale();
        shownRequests.clear();
        test::await(pos().onProductTap(c.product));
        EXPECT_EQ(shownRequests.size(), c.dialog ? 1 : 0) << c.product.name.toStdString();
        EXPECT_EQ(cartNames(), c.cart) << c.product.name.toStdString();
    }
}

TEST_F(PosPageControllerTest, ChoosingTheSelectedCategoryAgainKeepsThePageAsItIs)
{
    const Category drinks = addCategory(u"Drinks"_s);
    addProduct(u"Tea"_s, 150, std::nullopt, drinks.id);
    addProduct(u"Bread"_s, 200);
    openPos();
    test::await(pos().selectCategory(drinks.id));
    waitIdle();
    EXPECT_EQ(productNames(), QStringList{u"Tea"_s});

    // Written without an event: only a new load would show it.
    addProduct(u"Cola"_s, 90, std::nullopt, drinks.id);
    // Choosing the same category must not load again; Cola would appear if it did.
    test::await(pos().selectCategory(drinks.id));
    waitIdle();
    EXPECT_EQ(productNames(), QStringList{u"Tea"_s});

    test::await(pos().selectCategory(std::nullopt));
    waitIdle();
    // Tea, Bread and Cola: dropping the category is a real change, so this load finds the new
    // product.
    EXPECT_EQ(productNames().size(), 3);
    // Repeating "no category" must not get in the way of the next choice, which loads the drinks
    // afresh and now lists Cola before Tea.
    test::await(pos().selectCategory(std::nullopt));
    test::await(pos().selectCategory(drinks.id));
    waitIdle();
    EXPECT_EQ(productNames(), (QStringList{u"Cola"_s, u"Tea"_s}));
}

} // namespace
} // namespace zavod
