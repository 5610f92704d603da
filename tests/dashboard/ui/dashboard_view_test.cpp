/*
 * Drives the dashboard page with a real database behind it and reads the resulting widgets. The
 * usual path is to write products and sales, call openPage, which shows the page and pumps events
 * until its loads have landed, and then check cards, rows, chart and navigation through
 * page->body(). Rows go in before the page opens, because its first load is what picks them up.
 * Who is signed in and which business mode is set also decide what the page offers, so tests that
 * depend on them arrange both before opening it.
 */
#include "core/clock.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/theme.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/daily_sales_line_chart.h"
#include "dashboard/ui/dashboard_body.h"
#include "dashboard/ui/dashboard_card.h"
#include "dashboard/ui/dashboard_card_pair.h"
#include "dashboard/ui/dashboard_kpi_card.h"
#include "dashboard/ui/dashboard_kpi_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "dashboard/ui/low_stock_row.h"
#include "dashboard/ui/payments_doughnut.h"
#include "dashboard_ui_fixture.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "products/product_units.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class DashboardViewTest : public test::DashboardUiTest {
protected:
    // Blocks until the statement has run on the database service's connection. It writes to the
    // tables directly and goes through no repository, so a test can set up states such as a loss
    // or a full refund with exact amounts.
    void sql(const QString& statement, const SqlArgs& args = {})
    {
        test::await(DatabaseService::instance().run(
            [statement, args](Connection& c) { c.execute(statement, args); }));
    }
    // A completed sale made now of one line of `productId`, paid as given.
    void addSale(
        const QString& productId, qint64 total, qint64 cost, const QList<std::pair<QString, qint64>>& paid)
    {
        // The same id doubles as the invoice number, which keeps invoice numbers distinct when a
        // test adds several sales.
        const QString id = newId();
        // Sale, line and payments share one time stamp, so they cannot fall on different sides of
        // midnight.
        const QString when = nowIso();
        const QString user = owner().id;
        sql(u"INSERT INTO sales (id, invoice_no, user_id, status, subtotal, total, created_at, updated_at) "
            "VALUES (?, ?, ?, 'completed', ?, ?, ?, ?)"_s,
            {id, id, user, total, total, when, when});
        // With a quantity of 1, the unit price and the line total both equal the sale total, and
        // profit is simply total minus cost.
        sql(u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, cost_price, "
            "line_total, created_at) VALUES (?, ?, ?, 'Tea', 1, ?, ?, ?, ?)"_s,
            {newId(), id, productId, total, cost, total, when});
        // Nothing here checks that the amounts add up to the total; the caller has to pass
        // matching figures.
        for (const auto& [method, amount] : paid) {
            sql(u"INSERT INTO sale_payments (id, sale_id, method, amount, created_at) VALUES (?, ?, ?, ?, ?)"_s,
                {newId(), id, method, amount, when});
        }
    }
    // Item i gets a stock of i against a threshold of 20, so the counts used here all stay low,
    // and the first item is out of stock.
    void addLowItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            const Product p = addProduct(u"Low %1"_s.arg(i), std::nullopt, i);
            sql(u"UPDATE products SET low_stock_threshold = 20 WHERE id = ?"_s, {p.id});
        }
    }
    // The page has to be shown before its loads are settled; the returned page is therefore ready
    // to be inspected.
    DashboardView* openPage(int width = 1280)
    {
        DashboardView* page = newDashboardPage();
        page->resize(width, 800);
        show(page);
        settleLoads();
        return page;
    }
    // Handling one delivered result can queue further work, such as a rebuild of the widgets, so a
    // single pass may not be enough. Four rounds are a fixed allowance, not a wait for a
    // condition.
    void settleLoads()
    {
        for (int i = 0; i < 4; ++i) {
            deliverEvents();
            test::drainEvents();
        }
    }
    // Positions used by these tests: 0 is the sales card, 2 the profit card and 4 the low-stock
    // card. Reordering the grid changes what the tests click.
    static DashboardKpiCard* card(DashboardView* page, int index)
    {
        return page->body()->kpiGrid()->cards().at(index);
    }
};

TEST_F(DashboardViewTest, ChartCardsPairFrom980PixelsAndKpiRowsBalance)
{
    // Opened for its side effect: it creates and loads the controller that lastController() hands
    // to the separate board below.
    openPage();
    // The board on its own, so that its width is the test's to set; 16 pixels inset either side.
    auto body = std::make_unique<DashboardBody>(lastController());
    body->show();
    // Widths are those of the content inside the insets. 980 and 979 sit on either side of the
    // pairing limit, while the KPI grid switches at other widths and goes from six to three to one
    // card per row.
    const struct {
        int width;
        bool wide;
        int perRow;
    } cases[] = {{980, true, 3}, {979, false, 3}, {1380, true, 6}, {700, false, 3}, {459, false, 1}};
    for (const auto& c : cases) {
        // Adds the two 16 pixel insets, so a content width of 980 means a board of 1012 pixels.
        body->resize(c.width + 32, 2400);
        // Layout requests are handled as events, so geometry read before this would still belong
        // to the previous width.
        test::drainEvents();
        EXPECT_EQ(body->isWide(), c.wide) << c.width;
        EXPECT_EQ(body->mixPair()->isWide(), c.wide) << c.width;
        EXPECT_EQ(body->kpiGrid()->cardsPerRow(), c.perRow) << c.width;
    }
    // Stacked, the monthly card starts one card height plus a 16 pixel gap below the daily one.
    body->resize(979 + 32, 2400);
    test::drainEvents();
    EXPECT_EQ(body->dailyCard()->height(), DashboardCardPair::kCardHeight);
    EXPECT_EQ(body->monthlyCard()->y(), body->dailyCard()->y() + DashboardCardPair::kCardHeight + 16)
        << "stacked";
    body->resize(980 + 32, 2400);
    test::drainEvents();
    EXPECT_EQ(body->monthlyCard()->y(), body->dailyCard()->y()) << "side by side";
    EXPECT_EQ(body->monthlyCard()->width(), body->dailyCard()->width());
}

// A cashier holds viewSalesHistory only: the sales card is the one that reacts.
TEST_F(DashboardViewTest, CashierCanTapOnlyTheSalesCard)
{
    // Two low items make sure there are rows to check further down; without them the row checks
    // would have nothing to look at.
    addLowItems(2);
    test::await(session().logout());
    signInAsNew(u"cara"_s, UserRole::cashier);
    DashboardView* page = openPage();
    QList<bool> tappable;
    for (DashboardKpiCard* kpi : page->body()->kpiGrid()->cards()) {
        tappable << kpi->isTappable();
    }
    // Comparing whole lists also fixes the number of cards at six and their order.
    EXPECT_EQ(tappable, (QList<bool>{true, false, false, false, false, false}));
    const QList<LowStockRow*> rows = page->body()->lowStockCard()->findChildren<LowStockRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0]->isTappable());
    // isVisibleTo asks whether the widget would show if the page did, so the answer does not
    // depend on the page being on screen.
    EXPECT_FALSE(page->body()->lowStockCard()->trailing()->isVisibleTo(page));

    // A real click is sent as well, because the flag alone does not prove that nothing navigates.
    QTest::mouseClick(card(page, 2), Qt::LeftButton);
    EXPECT_EQ(router().currentPath(), u"/dashboard"_s) << "the profit card does not react";
}

// Counterpart of the cashier test: the same cards and the low-stock link are open to the owner,
// and a click on the low-stock card leads to the products screen.
TEST_F(DashboardViewTest, OwnerTapsOpenTheirScreens)
{
    addLowItems(1);
    DashboardView* page = openPage();
    for (DashboardKpiCard* kpi : page->body()->kpiGrid()->cards()) {
        EXPECT_TRUE(kpi->isTappable()) << kpi->spec().title.toStdString();
    }
    EXPECT_TRUE(page->body()->lowStockCard()->trailing()->isVisibleTo(page));
    QTest::mouseClick(card(page, 4), Qt::LeftButton);
    EXPECT_EQ(router().currentPath(), u"/products"_s);
}

TEST_F(DashboardViewTest, ExpiryCardOnlyInRetailMode)
{
    setMode(test::ModeService::cafe);
    DashboardView* page = openPage();
    EXPECT_EQ(page->body()->expiryCard(), nullptr);
    // The mode changes on the live service while the page is open, so the same page has to add the
    // card without being reopened.
    services().get<BusinessModeService>().mode = u"retail"_s;
    test::drainEvents();
    EXPECT_NE(page->body()->expiryCard(), nullptr);
}

// Cash 950, card 50, and a credit sale refunded in full: two sections, only cash labelled.
TEST_F(DashboardViewTest, PaymentsChartAndLegendLeaveOutWhatCameToNothing)
{
    const QString tea = addProduct(u"Tea"_s, std::nullopt, 50).id;
    // The shares asserted below come from this sale: 950 of 1000 is 95%, 50 of 1000 is 5%.
    addSale(tea, 1000, 100, {{u"cash"_s, 950}, {u"card"_s, 50}});
    addSale(tea, 300, 10, {{u"credit"_s, 300}});
    const QString now = nowIso();
    // addSale returns no id, so the credit sale is found by its total of 300. The refund brings
    // credit to 300 - 300 = 0; were it still counted, cash would be 950 of 1300, about 73%.
    sql(u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, subtotal, total, created_at) "
        "SELECT 'r1', 'R1', id, user_id, 'credit', 300, 300, ? FROM sales WHERE total = 300"_s,
        {now});
    DashboardView* page = openPage();
    auto* doughnut = page->body()->paymentsCard()->findChild<PaymentsDoughnut*>();
    ASSERT_NE(doughnut, nullptr);
    // An assertion that stops the test, since the entries are indexed right after it.
    ASSERT_EQ(doughnut->mix().entries.size(), 2);
    EXPECT_EQ(doughnut->mix().entries[0].method, u"cash"_s);
    EXPECT_EQ(doughnut->mix().entries[0].sectionText, u"95%"_s);
    // The small section carries no text in the ring, yet its share still appears in the legend.
    EXPECT_EQ(doughnut->mix().entries[1].sectionText, QString());
    EXPECT_EQ(doughnut->mix().entries[1].legendShare, u"5%"_s);
}

// Eight items fit without a pager; the ninth brings one whose text ends in 2, the number of pages.
TEST_F(DashboardViewTest, PagerFromNineLowItems)
{
    const struct {
        int items;
        bool pager;
    } cases[] = {{8, false}, {9, true}};
    for (const auto& c : cases) {
        // Clears the previous case's products, so that each count starts from zero.
        sql(u"DELETE FROM products"_s);
        addLowItems(c.items);
        DashboardView* page = openPage();
        EXPECT_EQ(page->body()->lowStockPager() != nullptr, c.pager) << c.items;
        if (c.pager) {
            EXPECT_TRUE(page->body()->lowStockPager()->pageText().endsWith(u"2"_s))
                << page->body()->lowStockPager()->pageText().toStdString();
        }
        page->hide();
    }
}

TEST_F(DashboardViewTest, LowStockBadgesAndProfitAccent)
{
    const Product empty = addProduct(u"Empty"_s, std::nullopt, 0);
    const Product flour = addProduct(u"Flour"_s, std::nullopt, 2.5);
    // No WHERE clause: both products get the threshold and the unit, which makes stocks of 0 and
    // 2.5 low.
    sql(u"UPDATE products SET low_stock_threshold = 5, unit = 'kg'"_s);
    // Sold for 100 at a cost of 400, a loss of 300, which is what the profit card's accent is
    // checked against.
    addSale(empty.id, 100, 400, {{u"cash"_s, 100}});
    DashboardView* page = openPage();
    const QList<LowStockRow*> rows = page->body()->lowStockCard()->findChildren<LowStockRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->isOutOfStock());
    EXPECT_EQ(rows[0]->badgeText(), u"Out of stock"_s);
    EXPECT_EQ(rows[0]->statusColor(), QColor(0xC6, 0x28, 0x28));
    EXPECT_FALSE(rows[1]->isOutOfStock());
    // U+2066 and U+2069 isolate the number as left-to-right text, so it keeps its order inside a
    // right-to-left translation.
    EXPECT_EQ(rows[1]->badgeText(), u"\u2066"_s + u"2.5"_s + u"\u2069 "_s + unitLabel(u"kg"_s));
    EXPECT_EQ(rows[1]->statusColor(), QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(card(page, 2)->accent(), activeTheme().scheme.error) << "a loss turns the profit card red";
    EXPECT_EQ(card(page, 4)->accent(), activeTheme().scheme.error) << "low stock present";
    ASSERT_NE(page->body()->dailyChart(), nullptr);
    // One sale was made, yet the series has 30 points: its length does not follow the number of
    // sales.
    EXPECT_EQ(page->body()->dailyChart()->model().sales.size(), 30);
}

} // namespace
} // namespace zavod
