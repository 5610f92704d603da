/*
 * Drives the reports view with mouse clicks, range choices and direct changes to controller
 * properties, then compares cards, tables and charts with the rows a test put into the database.
 * Tests that need rows insert them first, then call openView(), which opens the controller and
 * shows a new view on it in the window made by SetUp. The controller is the shared state: a click
 * changes it, settle() lets the work finish, and the widgets are read afterwards. Tests that need
 * to hold the loading or exporting state set that property by hand.
 */
#include "core/money.h"
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/progress_ring.h"
#include "core/ui/segmented_choice.h"
#include "reports/ui/report_charts.h"
#include "reports/ui/report_tabs.h"
#include "reports/ui/reports_view.h"
#include "reports_screen/reports_controller.h"
#include "reports_screen/reports_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The reports screen over a real temporary database, in a shown window.
class ReportsViewTest : public test::ReportsScreenTest {
protected:
    void SetUp() override
    {
        ReportsScreenTest::SetUp();
        if (!services().find<ScannerInputService>()) {
            services().registerPermanent(std::make_shared<ScannerInputService>());
        }
        // The only route is the one gone to below, so the router stands on /reports before a view
        // is made.
        m_router
            = std::make_shared<Router>(QList<RouteDefinition>{RouteDefinition{u"/reports"_s, true, 0, {}}});
        services().registerPermanent(m_router);
        m_router->clearAndGo(u"/reports"_s);
        test::useLook(ThemeBrightness::light, u"en"_s);
        m_window.emplace(QSize(1280, 800));
    }
    void TearDown() override
    {
        // The window is destroyed while the router and the base fixture's services are still
        // there, because the view inside it works with them.
        m_window.reset();
        test::useLook(ThemeBrightness::light, u"en"_s);
        m_router.reset();
        ReportsScreenTest::TearDown();
    }

    // The window is resized before the view goes in, so the first layout already has the size the
    // test asks for. The view stays with the window; callers only borrow the pointer.
    ReportsView* openView(QSize size = {1280, 800})
    {
        ReportsController& c = openController();
        m_window->widget()->resize(size);
        auto* view = new ReportsView(c);
        m_window->show(view);
        settle();
        return view;
    }
    // Sends a real press and release, so a button that is disabled does not react. Settling
    // afterwards lets a load started by the click finish before the next expectation.
    void click(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Gives null when the page at that place is of another type, so a wrong pairing of Tab and
    // ReportTab shows up as a null pointer and not as a wrong cast.
    template <typename Tab> static Tab* tab(ReportsView* view, ReportTab which)
    {
        return dynamic_cast<Tab*>(view->page(which));
    }
    // The index is the card's position in the grid, counted from 0, so reordering a tab's cards
    // changes what these tests read.
    static QString cardValue(ReportTabPage* page, int index)
    {
        return page->cardGrid()->kpiCards().at(index)->spec().value;
    }

    std::optional<test::TestWindow> m_window;
    std::shared_ptr<Router> m_router;
};

TEST_F(ReportsViewTest, TheSalesTabShowsWhatTheDatabaseHolds)
{
    const QString tea = addProduct(u"Tea"_s, 400);
    const QDateTime noon = QDateTime(kToday, QTime(12, 0));
    addSaleAt(noon, tea, 1000, 400);
    // Yesterday must fall in the same month as kToday, because the view opens on this month and
    // the figures below count both sales: 1000 + 1001 = 2001.
    addSaleAt(noon.addDays(-1), tea, 1001, 0);
    ReportsView* view = openView();
    auto* sales = tab<SalesReportTab>(view, ReportTab::sales);
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(view->pages()->currentWidget(), sales);
    EXPECT_EQ(cardValue(sales, 0), formatMoney(2001));
    EXPECT_EQ(cardValue(sales, 1), u"2"_s);
    EXPECT_EQ(cardValue(sales, 2), formatMoney(1001)) << "2001 over 2, half away from zero";
    EXPECT_FALSE(sales->trend()->showsEmptyState());
    ASSERT_EQ(sales->trend()->model().points.size(), 2) << "revenue and profit";
    // The chart has one point for each bucket the controller loaded, including the buckets without
    // a sale.
    EXPECT_EQ(sales->trend()->model().points[0].size(), controller().salesSeries.value().size());
    EXPECT_FALSE(sales->categories()->showsEmptyState());
    EXPECT_EQ(sales->categories()->rows().first().item.label, trKey(u"reports.uncategorized"_s));
    EXPECT_EQ(sales->topProducts()->table()->rowCount(), 1);
    // The expected name is put together from the product's id and not from "Tea", the name given
    // to addProduct.
    EXPECT_EQ(sales->topProducts()->table()->cellText(0, 0), u"Product "_s + tea);
    EXPECT_EQ(sales->cashiers()->rowCount(), 1);
    // The cell wraps its amount in direction marks to keep it left to right in Arabic too, so the
    // expected text needs the same wrapping.
    EXPECT_EQ(sales->cashiers()->cellText(0, 2), ltrIsolate(formatMoney(2001)));
    EXPECT_EQ(view->rangeBar()->text(), trKey(u"reports.rangeThisMonth"_s));
}

TEST_F(ReportsViewTest, AnEmptyRangeShowsTheEmptyStates)
{
    ReportsView* view = openView();
    auto* sales = tab<SalesReportTab>(view, ReportTab::sales);
    EXPECT_TRUE(sales->trend()->showsEmptyState());
    EXPECT_TRUE(sales->categories()->showsEmptyState());
    EXPECT_TRUE(sales->topProducts()->showsEmpty());
    EXPECT_EQ(sales->topProducts()->emptyLabel()->text(), trKey(u"reports.noSalesInRange"_s));
    EXPECT_EQ(sales->cashiers()->rowCount(), 0);
    // With no sales the average is zero money; the division by the count must not be reached with
    // 0.
    EXPECT_EQ(cardValue(sales, 2), formatMoney(0));

    click(view->tabBar()->button(ReportTab::expenses));
    auto* expenses = tab<ExpensesReportTab>(view, ReportTab::expenses);
    EXPECT_TRUE(expenses->trend()->showsEmptyState());
    EXPECT_TRUE(expenses->table()->showsEmpty());
    EXPECT_EQ(cardValue(expenses, 2), u"—"_s);

    click(view->tabBar()->button(ReportTab::profit));
    auto* profit = tab<ProfitReportTab>(view, ReportTab::profit);
    EXPECT_TRUE(profit->trend()->showsEmptyState()) << "every point is zero";
    // The chart hides behind its empty state, but the table below still lists one row per period.
    EXPECT_EQ(profit->periods()->table()->rowCount(), controller().profitTrend.value().size());
}

TEST_F(ReportsViewTest, EachTabKeepsItsScrollPositionAndTheCurrentTabLoadsNothing)
{
    // A low window makes the sales tab overflow; without a scroll range above 100 the position set
    // below would be cut down and the test would prove nothing.
    ReportsView* view = openView({1280, 600});
    auto* sales = tab<SalesReportTab>(view, ReportTab::sales);
    QScrollBar* bar = sales->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << "the sales tab is taller than the window";
    bar->setValue(100);

    int loads = 0;
    // Counts only the changes to true, so one load adds 1 although the property changes twice. The
    // notifier must stay in scope, as its destructor ends the watching.
    const QPropertyNotifier watch
        = controller().loading.addNotifier([&] { loads += controller().loading ? 1 : 0; });
    click(view->tabBar()->button(ReportTab::sales));
    EXPECT_EQ(loads, 0) << "the current tab's button loads nothing";

    click(view->tabBar()->button(ReportTab::customers));
    EXPECT_EQ(loads, 1);
    // Pages are stacked in the order of the ReportTab values, so the enum value doubles as the
    // page index.
    EXPECT_EQ(view->pages()->currentIndex(), static_cast<int>(ReportTab::customers));
    EXPECT_TRUE(view->tabBar()->button(ReportTab::customers)->isCurrent());
    EXPECT_FALSE(view->tabBar()->button(ReportTab::sales)->isCurrent());
    click(view->tabBar()->button(ReportTab::sales));
    EXPECT_EQ(view->pages()->currentWidget(), sales);
    EXPECT_EQ(bar->value(), 100);
}

TEST_F(ReportsViewTest, BelowTheWideWidthTheChartPanelsStack)
{
    ReportsView* view = openView({1500, 800});
    auto* sales = tab<SalesReportTab>(view, ReportTab::sales);
    ASSERT_TRUE(sales->isWide()) << sales->width();
    EXPECT_TRUE(sales->panelRow()->isRow());
    // This list is kept across the resize below: the same panel widgets are laid out again, so the
    // pointers still hold.
    const auto panels = sales->panelRow()->panels();
    EXPECT_GT(panels[0].panel->width(), panels[1].panel->width()) << "flex 3 against 2";

    m_window->widget()->resize(1000, 800); // the tab area is the window less strip and navigation
    settle();
    ASSERT_LT(sales->width(), report_layout::kWideFrom);
    EXPECT_FALSE(sales->panelRow()->isRow());
    for (const ReportPanelRow::Panel& p : panels) {
        EXPECT_EQ(p.panel->height(), report_layout::kChartHeight);
    }
    // bottom() is the panel's last pixel row, y + height - 1, and the second panel has to start at
    // least a gap below it.
    EXPECT_GE(panels[1].panel->y(), panels[0].panel->geometry().bottom() + report_layout::kGap);
}

TEST_F(ReportsViewTest, FourShortCardsShareTheWidthByTheGridRule)
{
    // The grid stands alone here, without a view, so its width is exactly what the test sets. The
    // expected widths fit a gap of 12: at 1000 four cards get (1000 - 3 × 12) / 4 = 241, at 430
    // two get (430 - 12) / 2 = 209, and at 400 two would get 194, under the minimum of 200, so one
    // card takes the whole row.
    KpiCardGrid grid;
    grid.setCards(salesCards(0, 0, 0));
    grid.show();
    EXPECT_EQ(grid.minimumCardWidth(), 200);
    const struct {
        int width;
        int cardWidth;
        int secondCardRow; // 0 on the first row, 1 below
    } cases[] = {{1000, 241, 0}, {430, 209, 0}, {400, 400, 1}};
    for (const auto& c : cases) {
        // The height follows from the width, because fewer columns mean more rows.
        grid.resize(c.width, grid.heightForWidth(c.width));
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.width(), c.width);
        const QList<KpiCard*> cards = grid.kpiCards();
        EXPECT_EQ(cards[0]->width(), c.cardWidth) << c.width;
        EXPECT_EQ(cards[1]->y() > cards[0]->y() ? 1 : 0, c.secondCardRow) << c.width;
    }
}

TEST_F(ReportsViewTest, ASegmentSwitchChangesTitleEmptyTextAndCount)
{
    addDebtors(3);
    ReportsView* view = openView();
    click(view->tabBar()->button(ReportTab::customers));
    auto* customers = tab<CustomersReportTab>(view, ReportTab::customers);
    EXPECT_EQ(customers->section()->title(), trKey(u"reports.customerDebtors"_s));
    EXPECT_EQ(customers->table()->rowCount(), 3);
    EXPECT_EQ(cardValue(customers, 1), u"3"_s);
    EXPECT_EQ(customers->table()->cellText(0, 1), u"—"_s);

    // Changes the rows behind the controller's back. The view learns of it only because each
    // segment switch loads again, which is why the debtors are gone once segment 0 is chosen a
    // second time.
    sql(u"UPDATE customers SET credit_balance = 0"_s);
    click(customers->segment()->segment(1));
    EXPECT_TRUE(controller().topCustomers.value());
    EXPECT_EQ(customers->section()->title(), trKey(u"reports.topCustomers"_s));
    EXPECT_EQ(customers->section()->subtitle(), trKey(u"reports.topCustomersSubtitle"_s));
    EXPECT_EQ(customers->table()->rowCount(), 3) << "every active customer is listed";
    EXPECT_EQ(customers->table()->cellText(0, 4), ltrIsolate(formatMoney(0) + u" (0)"_s));

    click(customers->segment()->segment(0));
    EXPECT_EQ(customers->table()->rowCount(), 0);
    EXPECT_EQ(cardValue(customers, 1), u"0"_s);
}

TEST_F(ReportsViewTest, ARangeChangeBringsEveryListBackToPageOne)
{
    // With 120 debtors listed from number 120 downwards, Customer 020 comes after 100 others,
    // which makes it the first row of page 3 at 50 rows a page.
    addDebtors(120);
    ReportsView* view = openView();
    click(view->tabBar()->button(ReportTab::customers));
    run(controller().goToCustomersPage(3));
    auto* customers = tab<CustomersReportTab>(view, ReportTab::customers);
    ASSERT_EQ(controller().customerPage.value(), 3);
    EXPECT_EQ(customers->table()->cellText(0, 0), u"Customer 020"_s) << "largest balance first";

    view->rangeBar()->choose(ReportRangePreset::thisYear);
    settle();
    EXPECT_EQ(controller().customerPage.value(), 1);
    EXPECT_EQ(controller().valuationPage.value(), 1);
    EXPECT_EQ(controller().cashierPage.value(), 1);
    EXPECT_EQ(view->rangeBar()->text(), trKey(u"reports.rangeThisYear"_s));

    // Actions are found by position, so adding or moving a preset shifts these indexes. Entry 6 is
    // the year just chosen, and the mark must have moved there.
    QMenu* menu = view->rangeBar()->presetMenu();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_TRUE(menu->actions().at(6)->isChecked());
    EXPECT_FALSE(menu->actions().at(3)->isChecked());
}

TEST_F(ReportsViewTest, TheCustomRangeChipAndACancelledPicker)
{
    ReportsView* view = openView();
    // The answer is queued before the picker is asked for, since choose() leads straight to the
    // dialog. An empty optional stands for a cancelled picker, which must leave both preset and
    // text alone.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    view->rangeBar()->choose(ReportRangePreset::custom);
    settle();
    EXPECT_EQ(controller().preset.value(), ReportRangePreset::thisMonth);
    EXPECT_EQ(view->rangeBar()->text(), trKey(u"reports.rangeThisMonth"_s));

    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 15)});
    view->rangeBar()->choose(ReportRangePreset::custom);
    settle();
    EXPECT_EQ(view->rangeBar()->text(), u"01/03/2025 – 15/03/2025"_s);

    view->rangeBar()->choose(ReportRangePreset::today);
    settle();
    EXPECT_EQ(view->rangeBar()->text(), trKey(u"reports.rangeToday"_s));
}

TEST_F(ReportsViewTest, WhileExportingTheMenuIsClosedAndTheRingTurns)
{
    ReportsView* view = openView();
    ReportExportButton* button = view->exportButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->ring()->isVisible());
    ASSERT_EQ(button->exportMenu()->actions().size(), 3);
    EXPECT_EQ(button->exportMenu()->actions().at(0)->data().toString(), u"pdf"_s);

    // Set by hand, as a real export could be over before the button is looked at. No settle()
    // follows, so the button has to react to the property at once.
    controller().exporting = true;
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->ring()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->exportMenu()->isVisible());
    controller().exporting = false;
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->ring()->isVisible());
}

TEST_F(ReportsViewTest, TheOverlayCoversTheTabAreaOnly)
{
    ReportsView* view = openView();
    controller().loading = true;
    EXPECT_TRUE(view->overlay()->isLoading());
    // The overlay blocks what lies inside it. The pages are its descendants while the tab strip
    // and the range bar are not, so another tab or range can be chosen during a load.
    EXPECT_TRUE(view->overlay()->isAncestorOf(view->pages()));
    EXPECT_FALSE(view->overlay()->isAncestorOf(view->tabBar()));
    EXPECT_FALSE(view->overlay()->isAncestorOf(view->rangeBar()));
    EXPECT_TRUE(view->tabBar()->button(ReportTab::profit)->isEnabled());
    controller().loading = false;
    EXPECT_FALSE(view->overlay()->isLoading());
}

TEST_F(ReportsViewTest, InArabicTheStripStandsAtTheRight)
{
    // The language is switched before the view is built, so the view is laid out right to left
    // from the start.
    test::useLook(ThemeBrightness::light, u"ar"_s);
    ReportsView* view = openView();
    // Both positions are mapped into the view's coordinates, since x() alone would be relative to
    // different parents.
    const int strip = view->tabBar()->mapTo(view, QPoint(0, 0)).x();
    const int area = view->overlay()->mapTo(view, QPoint(0, 0)).x();
    EXPECT_GT(strip, area);
    EXPECT_EQ(view->tabBar()->width(), report_layout::kTabBarWidth);
}

TEST_F(ReportsViewTest, InventoryRowsAndTheSearchGoBackToPageOne)
{
    // 230 items at 50 a page give five pages, so page 4 below exists and is a full one.
    addStockItems(230, 101);
    ReportsView* view = openView();
    click(view->tabBar()->button(ReportTab::inventory));
    auto* inventory = tab<InventoryReportTab>(view, ReportTab::inventory);
    // isVisibleTo asks whether the table would show if the tab did, which leaves aside the state
    // of the widgets above the tab.
    EXPECT_TRUE(inventory->valuation()->isVisibleTo(inventory));
    EXPECT_EQ(inventory->valuation()->rowCount(), 50);
    EXPECT_TRUE(inventory->movements()->showsEmpty());
    run(controller().goToValuationPage(4));
    ASSERT_EQ(controller().valuationPage.value(), 4);
    // Emits the table's signal directly instead of typing, so the test covers what the tab does
    // with a search and not the input field.
    Q_EMIT inventory->valuation()->searchChanged(u"1"_s);
    settle();
    EXPECT_EQ(controller().valuationPage.value(), 1);

    click(inventory->segment()->segment(1));
    EXPECT_EQ(inventory->section()->title(), trKey(u"reports.deadStock"_s));
    EXPECT_TRUE(inventory->deadStock()->isVisibleTo(inventory));
    EXPECT_FALSE(inventory->valuation()->isVisibleTo(inventory));
    // An ASSERT, because the next line reads row 0 and needs it to exist.
    ASSERT_GT(inventory->deadStock()->rowCount(), 0);
    EXPECT_EQ(inventory->deadStock()->cellText(0, 3), trKey(u"reports.neverSold"_s));
}

} // namespace
} // namespace zavod
