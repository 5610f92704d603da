/*
 * Checks how the controller loads the stock valuation: when the tab is chosen, again on a change,
 * with one of its two queries failing, and with two requests overlapping. The fixture seeds a
 * small stock and opens the controller, and the tests then alter the products and compare the
 * published totals and category rows.
 */
#include "core/translations.h"
#include "inventory_fixture.h"
#include "support/database_gate.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ValuationControllerTest : public test::InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        drinks = addCategory(u"Drinks"_s);
        // Cola is worth 4 x 100 = 400 at cost and 600 at sale, and Loose adds 10 and 20: 2
        // products, 5 units, 410 and 620.
        cola = addPriced(u"Cola"_s, 100, 150, 4);
        setCategory(cola, drinks);
        addPriced(u"Loose"_s, 10, 20, 1);
        controller().open();
        ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
    }

    QString drinks;
    QString cola;
};

TEST_F(ValuationControllerTest, TheTabLoadsTheTotalsAndTheCategoriesAndAChangeReloadsThem)
{
    // Opening the controller does not load the valuation; choosing its tab does.
    EXPECT_FALSE(controller().stockValuation.valuation.value().has_value());
    test::await(controller().selectTab(InventoryTab::valuation));
    EXPECT_EQ(controller().stockValuation.valuation.value(), (StockValuation{2, 5, 410, 620}));
    const QList<CategoryStockValue> rows = controller().stockValuation.categoryValues.value();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].categoryName, u"Drinks"_s);
    EXPECT_EQ(rows[1].categoryId, std::nullopt);

    // Two more Cola raise the units to 7, the cost to 600 + 10 and the retail value to 900 + 20.
    setProductColumns(cola, {{u"stock_qty"_s, 6}});
    test::await(controller().reloadOnChange());
    EXPECT_EQ(controller().stockValuation.valuation.value(), (StockValuation{2, 7, 610, 920}));
    EXPECT_EQ(controller().stockValuation.categoryValues.value()[0].value, (StockValuation{1, 6, 600, 900}));
}

TEST_F(ValuationControllerTest, AFailedCategoryQueryLeavesTheNewTotalsBesideTheOldRows)
{
    test::await(controller().selectTab(InventoryTab::valuation));
    const QList<CategoryStockValue> before = controller().stockValuation.categoryValues.value();
    test::await(controller().selectTab(InventoryTab::movements));
    setProductColumns(cola, {{u"stock_qty"_s, 6}});
    // Without this table the category query fails while the totals query still works, which shows
    // that the two results are published separately.
    rows(u"ALTER TABLE categories RENAME TO categories_gone"_s);
    clearNotifications();

    // Coming back loads the tab alone (a change-event reload would stop at the categories list).
    {
        const test::ScopedLogCapture log; // the failure is logged as unexpected
        test::await(controller().selectTab(InventoryTab::valuation));
    }
    EXPECT_EQ(controller().stockValuation.valuation.value(), (StockValuation{2, 7, 610, 920}));
    EXPECT_EQ(controller().stockValuation.categoryValues.value(), before);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().kind, NotificationKind::error);
    EXPECT_EQ(notifications().first().title, trKey(u"inventory.notify.inventory"_s));
}

TEST_F(ValuationControllerTest, OnlyTheNewestValuationRequestIsShown)
{
    test::await(controller().selectTab(InventoryTab::valuation));
    QList<std::optional<StockValuation>> shown;
    // Registered after the first load, so the list records later changes alone. The notifier has
    // to stay in a variable, because destroying it ends the recording.
    const QPropertyNotifier watch = controller().stockValuation.valuation.addNotifier(
        [&] { shown << controller().stockValuation.valuation.value(); });
    // The older request reads before the stock changes and the newer one after; the database
    // thread is held until all three are queued.
    test::DatabaseGate gate;
    // The tasks start as they are created, so these lines set the queue order. Awaiting one before
    // the gate opens would never finish.
    QCoro::Task<> older = controller().stockValuation.loadValuation();
    QCoro::Task<> change = DatabaseService::instance().run([id = cola](Connection& c) {
        c.update(u"products"_s, {{u"stock_qty"_s, 6}}, u"id = ?"_s, {id});
    });
    QCoro::Task<> newer = controller().stockValuation.loadValuation();
    gate.open();
    test::await(std::move(older));
    test::await(std::move(change));
    test::await(std::move(newer));
    // If the older figures, with 5 units, were published after the newer ones, a second entry
    // would follow.
    EXPECT_EQ(shown, (QList<std::optional<StockValuation>>{StockValuation{2, 7, 610, 920}}));
}

} // namespace
} // namespace zavod
