/*
 * Drives the reports controller against a test database: rows are written, the controller is
 * called as the screen would call it, and its published properties are compared. run() waits for a
 * call to finish, while runDetached() just starts it, so that requests can overlap. A DatabaseGate
 * holds the answers back while it exists, which makes the state during a load visible. After
 * detached calls and change events, settle() has to come before the results are read. Today is 18
 * March 2026, and the expected dates and key counts follow from it.
 */
#include "core/change_event_bus.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "reports_screen_fixture.h"
#include "support/database_gate.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::FixtureItem;
using test::FixtureParty;
using test::FixtureSale;
using test::ShopHistory;

class ReportsControllerTest : public test::ReportsScreenTest {
protected:
    QDateTime todayAt(const QTime& time) const { return QDateTime(kToday, time).toUTC(); }

    // Every value the loading flag takes from now on, in order.
    void recordLoading(ReportsController& c)
    {
        // addNotifier reports changes from the next one on, not the current value. The watch lasts
        // as long as the notifier object, which is why the fixture keeps it in a member.
        m_loadingWatch = c.loading.addNotifier([this, &c] { m_loadingValues.append(c.loading.value()); });
    }
    QList<bool> loadingValues() const { return m_loadingValues; }

private:
    QPropertyNotifier m_loadingWatch;
    QList<bool> m_loadingValues;
};

TEST_F(ReportsControllerTest, OpeningLoadsTheSalesTabOfThisMonthBehindTheOverlay)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(todayAt(QTime(9, 0)), tea, 500, 200);
    addSaleAt(QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toUTC(), tea, 300, 100);
    addSaleAt(QDateTime(QDate(2026, 2, 27), QTime(12, 0)).toUTC(), tea, 9000, 100); // last month

    // Built by hand because openController() returns with the first load done, and here the
    // overlay has to be seen while the gate is still held.
    auto c = std::make_unique<ReportsController>();
    std::optional<test::DatabaseGate> gate(std::in_place);
    c->open();
    EXPECT_TRUE(c->loading.value()) << "the first load shows the overlay";
    gate.reset();
    settle();
    EXPECT_FALSE(c->loading.value());
    EXPECT_EQ(c->tab.value(), ReportTab::sales);
    EXPECT_EQ(c->preset.value(), ReportRangePreset::thisMonth);
    // One key for each day from the 1st to the 18th, days without sales included.
    ASSERT_EQ(c->salesSeries.value().size(), 18);
    EXPECT_EQ(c->salesSeries.value().first().key, u"2026-03-01"_s);
    EXPECT_EQ(c->salesSeries.value().last().key, u"2026-03-18"_s);
    EXPECT_EQ(c->netRevenue.value(), 800);
    EXPECT_EQ(c->salesCount.value(), 2);
    ASSERT_EQ(c->topProducts.value().size(), 1);
    EXPECT_EQ(c->topProducts.value().first().revenue, 800);
    ASSERT_EQ(c->categoryRevenue.value().size(), 1);
    ASSERT_EQ(c->cashierRows.value().size(), 1);
    EXPECT_EQ(c->cashierRows.value().first().revenue, 800);
    EXPECT_EQ(c->cashierTotal.value(), 1);
    EXPECT_TRUE(notifications().isEmpty());
    c->close();
}

TEST_F(ReportsControllerTest, ChangesElsewhereReloadTheOpenTabQuietly)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    ReportsController& c = openController();
    recordLoading(c);
    addSaleAt(todayAt(QTime(10, 0)), tea, 700);
    EXPECT_EQ(c.netRevenue.value(), 0) << "written without an event: nothing reloads by itself";
    // A sale at the till: a burst of events over three domains.
    emitDataChange(DataDomain::sales, u"sale.create"_s, u"s1"_s);
    emitDataChange(DataDomain::stock, u"stock.sale"_s, u"p1"_s);
    emitDataChange(DataDomain::customers, u"customer.credit"_s, u"c1"_s);
    settle();
    EXPECT_EQ(c.netRevenue.value(), 700);
    EXPECT_TRUE(loadingValues().isEmpty()) << "no overlay for a quiet reload";

    // This 50 stays unseen until a followed domain reports a change, which is why the loop below
    // expects 51 on its first pass, returns, and 1 on the others.
    addSaleAt(todayAt(QTime(11, 0)), tea, 50);
    emitDataChange(DataDomain::settings, u"settings.update"_s, QString());
    emitDataChange(DataDomain::tables, u"table.update"_s, QString());
    settle();
    EXPECT_EQ(c.netRevenue.value(), 700) << "settings and tables are not followed";
    for (const DataDomain domain : {DataDomain::returns, DataDomain::expenses, DataDomain::purchases,
             DataDomain::suppliers, DataDomain::products, DataDomain::categories, DataDomain::users}) {
        addSaleAt(todayAt(QTime(12, 0)), tea, 1);
        // Read after the sale is written and before the event, so the difference comes from the
        // reload that the event starts.
        const qint64 before = c.netRevenue.value();
        emitDataChange(domain, u"x.update"_s, QString());
        settle();
        EXPECT_EQ(c.netRevenue.value(), before + (domain == DataDomain::returns ? 51 : 1));
    }
    // Closing must end the following of events: the sale of 5 is written and reported, yet the
    // figure stands.
    c.close();
    addSaleAt(todayAt(QTime(13, 0)), tea, 5);
    const qint64 closed = c.netRevenue.value();
    emitDataChange(DataDomain::sales, u"sale.create"_s, u"s2"_s);
    settle();
    EXPECT_EQ(c.netRevenue.value(), closed) << "a closed screen follows nothing";
}

TEST_F(ReportsControllerTest, TabsPresetsAndPages)
{
    addDebtors(160);
    ReportsController& c = openController();
    {
        test::DatabaseGate gate;
        runDetached(u"test"_s, c.selectTab(ReportTab::sales));
        EXPECT_FALSE(c.loading.value()) << "the open tab again loads nothing";
        runDetached(u"test"_s, c.selectTab(ReportTab::customers));
        EXPECT_TRUE(c.loading.value()) << "another tab loads behind the overlay";
    }
    settle();
    EXPECT_FALSE(c.loading.value());
    EXPECT_EQ(c.customerTotal.value(), 160);
    // Customer n owes n, so the debts run from 1 to 160 and add up to 12,880. Pages hold 50 rows,
    // which leaves 10 on page 4.
    EXPECT_EQ(c.customerDebt.value(), 160 * 161 / 2);
    ASSERT_EQ(c.customerRows.value().size(), 50);
    EXPECT_EQ(c.customerRows.value().first().name, u"Customer 160"_s) << "largest debt first";

    run(c.goToCustomersPage(4));
    EXPECT_EQ(c.customerPage.value(), 4);
    ASSERT_EQ(c.customerRows.value().size(), 10);

    // Page 4 of a list that shrank to 120 rows is past its end: page 3 (rows 101 to 120) instead.
    sql(u"UPDATE customers SET is_active = 0 WHERE name <= 'Customer 040'"_s);
    run(c.goToCustomersPage(4));
    EXPECT_EQ(c.customerPage.value(), 3);
    EXPECT_EQ(c.customerTotal.value(), 120);
    ASSERT_EQ(c.customerRows.value().size(), 20);
    EXPECT_EQ(c.customerRows.value().last().name, u"Customer 041"_s);

    // The current preset again reloads and takes every list back to page 1.
    sql(u"UPDATE customers SET credit_balance = credit_balance + 1000 WHERE name = 'Customer 041'"_s);
    {
        test::DatabaseGate gate;
        runDetached(u"test"_s, c.setPreset(ReportRangePreset::thisMonth));
        EXPECT_TRUE(c.loading.value());
        // The page number goes back at once, before the answers arrive.
        EXPECT_EQ(c.customerPage.value(), 1);
    }
    settle();
    EXPECT_EQ(c.customerPage.value(), 1);
    EXPECT_EQ(c.customerRows.value().first().name, u"Customer 041"_s);
    // 12,880 less the 820 of the 40 deactivated customers plus the added 1000 is 13,060. Customer
    // 041 now owes 1041 and so leads the list.
    EXPECT_EQ(c.customerDebt.value(), 160 * 161 / 2 - 40 * 41 / 2 + 1000);

    run(c.goToCustomersPage(2));
    run(c.selectTab(ReportTab::sales));
    run(c.selectTab(ReportTab::customers));
    EXPECT_EQ(c.customerPage.value(), 2) << "a tab change keeps the pages";

    // True selects the top customers. A change of segment starts the list from page 1, unlike a
    // change of tab.
    run(c.setCustomersSegment(true));
    EXPECT_TRUE(c.topCustomers.value());
    EXPECT_EQ(c.customerPage.value(), 1);
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(ReportsControllerTest, AValuationSearchResetsOnlyItsOwnPage)
{
    addStockItems(60);
    ReportsController& c = openController();
    run(c.selectTab(ReportTab::inventory));
    ASSERT_TRUE(c.stockSummary.value());
    EXPECT_EQ(c.stockSummary.value()->productCount, 60);
    EXPECT_EQ(c.valuationTotal.value(), 60);
    run(c.goToValuationPage(2));
    EXPECT_EQ(c.valuationPage.value(), 2);
    EXPECT_EQ(c.valuationRows.value().size(), 10);
    // True shows the dead stock. Going back with false sends the valuation list to page 1 but
    // leaves the dead stock on page 2, since each list has its own page number.
    run(c.setInventorySegment(true));
    EXPECT_EQ(c.deadStockTotal.value(), 60) << "never sold";
    run(c.goToDeadStockPage(2));
    run(c.setInventorySegment(false));
    EXPECT_EQ(c.valuationPage.value(), 1);
    // Page 2 again, so that the reset by the search below can be seen.
    run(c.goToValuationPage(2));

    run(c.setInventorySearch(u"Item 05"_s));
    EXPECT_EQ(c.inventorySearch.value(), u"Item 05"_s);
    EXPECT_EQ(c.valuationPage.value(), 1);
    EXPECT_EQ(c.valuationTotal.value(), 10);
    EXPECT_EQ(c.deadStockPage.value(), 2) << "the dead-stock page keeps its number";

    run(c.setPreset(ReportRangePreset::today));
    EXPECT_EQ(c.deadStockPage.value(), 1);
    EXPECT_EQ(c.valuationPage.value(), 1);
}

TEST_F(ReportsControllerTest, AFailingLoadKeepsWhatArrivedAndClearsTheOverlay)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(todayAt(QTime(9, 0)), tea, 500);
    // Without this table the first query that reads categories fails, which happens after the
    // sales series has been stored.
    sql(u"ALTER TABLE categories RENAME TO categories_gone"_s);
    ReportsController& c = openController();
    EXPECT_FALSE(c.loading.value());
    // Results are published as each query answers, so those ahead of the failure stay. The loading
    // flag must be cleared on the failure path too, or the overlay would keep covering the screen.
    EXPECT_EQ(c.netRevenue.value(), 500) << "the series came before the failing query";
    EXPECT_TRUE(c.topProducts.value().isEmpty()) << "nothing after it ran";
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().title, trKey(u"reports.errorTitle"_s));
    EXPECT_EQ(notifications().first().message, u"Unexpected error"_s);
}

TEST_F(ReportsControllerTest, AnOlderAnswerNeverWritesOverANewerRequest)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toUTC(), tea, 300);
    ReportsController& c = openController();
    ASSERT_EQ(c.netRevenue.value(), 300);
    ASSERT_EQ(c.categoryRevenue.value().size(), 1);
    {
        test::DatabaseGate gate;
        // A quiet reload of this month, then the range changes before it has answered.
        runDetached(u"test"_s, c.load());
        // Both requests are waiting when the gate opens, the month's first. Its answer must be
        // dropped, or the 300 and its category would stand under a range of today.
        runDetached(u"test"_s, c.setPreset(ReportRangePreset::today));
    }
    settle();
    // Today is listed with all 24 hours, and the net is 0 because the one sale is from 2 March.
    EXPECT_EQ(c.salesSeries.value().size(), 24) << "today, by hour";
    EXPECT_EQ(c.netRevenue.value(), 0);
    EXPECT_TRUE(c.categoryRevenue.value().isEmpty()) << "the month's categories came too late";
    EXPECT_TRUE(c.topProducts.value().isEmpty());
    EXPECT_TRUE(c.cashierRows.value().isEmpty());

    addDebtors(60);
    run(c.selectTab(ReportTab::customers));
    {
        test::DatabaseGate gate;
        runDetached(u"test"_s, c.load());
        // The reload was started while page 1 was shown. Whichever request ends last, page 2 must
        // win, with the 10 rows left of 60.
        runDetached(u"test"_s, c.goToCustomersPage(2));
    }
    settle();
    EXPECT_EQ(c.customerPage.value(), 2) << "the reload asks for the page asked for last";
    EXPECT_EQ(c.customerRows.value().size(), 10);
}

TEST_F(ReportsControllerTest, RangeChipMenuAndCustomRange)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(QDateTime(QDate(2026, 1, 10), QTime(12, 0)).toUTC(), tea, 900);
    ReportsController& c = openController();
    EXPECT_EQ(c.presetMenu().at(3).preset, ReportRangePreset::thisMonth);
    EXPECT_TRUE(c.presetMenu().at(3).current);

    run(c.choosePreset(std::nullopt));
    EXPECT_EQ(c.preset.value(), ReportRangePreset::thisMonth);
    EXPECT_TRUE(dialogs().dateRangeRequests.isEmpty());

    // A cancelled picker changes nothing.
    run(c.choosePreset(ReportRangePreset::custom));
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    // Without a custom range the picker starts on the last seven days, 12 to 18 March.
    EXPECT_EQ(dialogs().dateRangeRequests.first().initial, (DateRange{QDate(2026, 3, 12), kToday}));
    EXPECT_EQ(dialogs().dateRangeRequests.first().first, QDate(2021, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests.first().last, QDate(2027, 12, 31));
    EXPECT_EQ(c.preset.value(), ReportRangePreset::thisMonth);
    EXPECT_FALSE(c.customRange.value());

    const DateRange january{QDate(2026, 1, 1), QDate(2026, 1, 31)};
    // The answer must be queued before the call, because run() returns after the picker has been
    // answered. With an empty queue the picker counts as cancelled.
    dialogs().dateRangeAnswers.enqueue(january);
    run(c.choosePreset(ReportRangePreset::custom));
    EXPECT_EQ(c.preset.value(), ReportRangePreset::custom);
    EXPECT_EQ(c.customRange.value(), january);
    EXPECT_EQ(c.netRevenue.value(), 900);
    EXPECT_EQ(c.salesSeries.value().size(), 31);
    EXPECT_EQ(c.rangeLabel(), u"01/01/2026 \u2013 31/01/2026"_s);
    run(c.pickCustomRange());
    EXPECT_EQ(dialogs().dateRangeRequests.last().initial, january) << "the picker starts on the range shown";

    run(c.choosePreset(ReportRangePreset::thisYear));
    EXPECT_EQ(c.preset.value(), ReportRangePreset::thisYear);
    // Leaving the custom preset drops its dates, so they cannot come back with a later range.
    EXPECT_FALSE(c.customRange.value());
    // 1 January to 18 March is 31 + 28 + 18 = 77 days, within the limit of 93, so even the year is
    // split by day here.
    EXPECT_EQ(c.bucketForRange(), ReportBucket::day);
    EXPECT_EQ(c.salesSeries.value().size(), 77);
    run(c.setPreset(ReportRangePreset::custom));
    EXPECT_EQ(c.preset.value(), ReportRangePreset::thisYear) << "custom goes through the picker only";
}

// The profit and expense trends lie on the keys of the sales series, also where the series must
// be asked for them (a range longer than the keys it lists by itself).
TEST_F(ReportsControllerTest, TrendsLieOnTheSeriesKeys)
{
    const QString tea = addProduct(u"Tea"_s, 40);
    addSaleAt(todayAt(QTime(9, 30)), tea, 500, 200);
    ShopHistory costs;
    // The expense falls in hour 10 and the sale in hour 9, so a value placed on the wrong key
    // would show. Keys start at 00, which makes the index equal to the hour.
    costs.expenses.append({120, todayAt(QTime(10, 0)), true, QString()});
    write(costs);
    ReportsController& c = openController();
    run(c.setPreset(ReportRangePreset::today));
    run(c.selectTab(ReportTab::profit));
    ASSERT_EQ(c.profitTrend.value().size(), 24);
    EXPECT_EQ(c.profitTrend.value().first().key, u"00"_s);
    EXPECT_EQ(c.profitTrend.value().at(9).revenue, 500);
    EXPECT_EQ(c.profitRevenue.value(), 500);
    EXPECT_EQ(c.profitCostOfGoods.value(), 200);
    EXPECT_EQ(c.profitExpenses.value(), 120);
    run(c.selectTab(ReportTab::expenses));
    EXPECT_EQ(c.expensesTotal.value(), 120);
    ASSERT_EQ(c.expenseTrend.value().size(), 24);
    EXPECT_EQ(c.expenseTrend.value().at(10).total, 120);

    // Eleven years by month: more months than the series lists without data.
    const DateRange decade{QDate(2015, 1, 1), QDate(2026, 3, 18)};
    const std::pair<QDateTime, QDateTime> bounds
        = reportRangeBounds(ReportRangePreset::custom, decade, clock().now());
    // January 2015 to March 2026 is 135 months, or 4,095 days for the call below. For a range this
    // long, keys without sales are left out, so the single sale gives one key each time.
    const QStringList keys = test::await(c.bucketKeys(bounds.first, bounds.second, ReportBucket::month));
    EXPECT_EQ(keys, QStringList{u"2026-03"_s}) << "only the months with sales";
    const QStringList days = test::await(c.bucketKeys(bounds.first, bounds.second, ReportBucket::day));
    EXPECT_EQ(days, QStringList{u"2026-03-18"_s});
}

} // namespace
} // namespace zavod
