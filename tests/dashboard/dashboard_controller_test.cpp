/*
 * Runs the dashboard controller against a test database with the clock held at 17 May 2024, 15:00
 * local time, so the expected days and months are fixed. Tests write sales with plain SQL, which
 * sends no change event; figures therefore move only when a test reloads, picks a range or emits
 * the event itself. Opening starts loads that nobody awaits, and the fixture delivers events until
 * they are done before a test reads a value. The range bounds are checked first, without a
 * database, and the expiry alert last, in both shop modes.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard_fixture.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The default of noon puts a sale well inside its local day, away from the midnight bounds of a
// range.
QDateTime local(const QDate& day, const QTime& time = QTime(12, 0))
{
    return QDateTime(day, time);
}

// The bounds of every preset at a given local time.
TEST(DashboardRangeBounds, PresetsEndTodayAndStartOnTheirFirstDay)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const QDateTime may17 = local(QDate(2024, 5, 17), QTime(15, 20));
    const DateRange custom{QDate(2020, 1, 1), QDate(2024, 5, 2)};
    // Ranges count both ends, so seven days back from the 17th start on the 11th, and thirty start
    // on 18 April. In a zone whose clocks went forward in between, 29 × 24 hours before 00:30 on
    // 20 March is 23:30 on 19 February; stepping by calendar days gives the expected 20 February.
    const struct {
        const char* what;
        DashboardRange range;
        std::optional<DateRange> custom;
        QDateTime now;
        QDate first;
        QDate last;
    } cases[] = {
        {"today", DashboardRange::today, std::nullopt, may17, QDate(2024, 5, 17), QDate(2024, 5, 17)},
        {"last 7 days", DashboardRange::last7Days, std::nullopt, may17, QDate(2024, 5, 11),
            QDate(2024, 5, 17)},
        {"this month", DashboardRange::thisMonth, std::nullopt, may17, QDate(2024, 5, 1), QDate(2024, 5, 17)},
        {"this month on the 1st is today", DashboardRange::thisMonth, std::nullopt,
            local(QDate(2024, 6, 1), QTime(0, 5)), QDate(2024, 6, 1), QDate(2024, 6, 1)},
        {"last 30 days", DashboardRange::last30Days, std::nullopt, may17, QDate(2024, 4, 18),
            QDate(2024, 5, 17)},
        {"last 30 days over a clock change", DashboardRange::last30Days, std::nullopt,
            local(QDate(2024, 3, 20), QTime(0, 30)), QDate(2024, 2, 20), QDate(2024, 3, 20)},
        {"this year", DashboardRange::thisYear, std::nullopt, may17, QDate(2024, 1, 1), QDate(2024, 5, 17)},
        {"custom", DashboardRange::custom, custom, may17, QDate(2020, 1, 1), QDate(2024, 5, 2)},
        {"custom without days is today", DashboardRange::custom, std::nullopt, may17, QDate(2024, 5, 17),
            QDate(2024, 5, 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The time goes in as UTC, so the function has to find the local day itself: five past
        // midnight on 1 June is still 31 May in UTC for zones east of Greenwich.
        const auto [from, to] = dashboardRangeBounds(c.range, c.custom, c.now.toUTC());
        EXPECT_EQ(from, startOfDay(local(c.first)));
        EXPECT_EQ(from.toLocalTime().time(), QTime(0, 0));
        EXPECT_EQ(to, endOfDay(local(c.last)));
    }
    // The dates appear in the label only when a custom range is given; without one the name of the
    // preset is used.
    EXPECT_EQ(dashboardRangeLabel(DashboardRange::custom, custom), u"01/01/2020 \u2013 02/05/2024"_s);
    EXPECT_EQ(dashboardRangeLabel(DashboardRange::custom, std::nullopt), u"Custom range"_s);
    EXPECT_EQ(dashboardRangeLabel(DashboardRange::last7Days, std::nullopt), u"Last 7 days"_s);
}

// Owns the controller under test and the fake clock, and offers the SQL helpers that put sales
// into the database behind the controller's back.
class DashboardControllerTest : public test::DashboardTest {
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        // Mid-afternoon leaves room for sales at 9:00, 10:00 and 11:00 that are both today and
        // already past.
        m_clock = std::make_unique<test::ScopedFakeClock>(local(QDate(2024, 5, 17), QTime(15, 0)).toUTC());
        userId = owner().id;
        // Made before any dashboard opens: its change event would reload everything.
        productId();
        // Delivers the event of the new product now, while no controller is listening.
        deliverEvents();
    }
    void TearDown() override
    {
        // The controller goes first, while the clock and the database it may still use are there;
        // the base class then takes down the rest.
        closeDashboard();
        m_clock.reset();
        DashboardTest::TearDown();
    }

    // Closes the previous controller before it makes a new one, so two never listen to the same
    // events. The returned reference is valid until the next call of this method or of
    // closeDashboard().
    DashboardController& openController()
    {
        closeDashboard();
        m_controller = std::make_unique<DashboardController>();
        m_controller->open();
        settle();
        return *m_controller;
    }
    void closeDashboard()
    {
        // Tests that build their own controller, or none, leave this pointer empty, and TearDown
        // still comes through here.
        if (m_controller) {
            m_controller->close();
            m_controller.reset();
        }
    }
    // Lets the detached loads finish.
    void settle()
    {
        // A load that finishes can queue further work, which a single pass would leave undone. A
        // longer chain of loads would need more passes.
        for (int i = 0; i < 4; ++i) {
            deliverEvents();
        }
    }
    // The first star follows the unique_ptr, the second asks the scoped object for the clock it
    // holds.
    test::FakeClock& clock() { return **m_clock; }

    // The statement and its arguments are copied into the job, so it does not depend on the
    // caller's strings, and the wait makes the change visible to the next load.
    void sql(const QString& statement, const SqlArgs& args = {})
    {
        test::await(DatabaseService::instance().run(
            [statement, args](Connection& c) { c.execute(statement, args); }));
    }
    // A completed cash sale of one line, written straight into the tables.
    void addSale(const QDateTime& at, qint64 total, qint64 cost = 0)
    {
        const QString id = newId();
        // The same time goes into the sale, its line and its payment, so revenue, products and
        // payment methods count it in the same range.
        const QString when = dateParam(at);
        const QString product = productId();
        // The id doubles as the invoice number, which keeps that unique without a counter.
        sql(u"INSERT INTO sales (id, invoice_no, user_id, status, subtotal, total, created_at, updated_at) "
            "VALUES (?, ?, ?, 'completed', ?, ?, ?, ?)"_s,
            {id, id, userId, total, total, when, when});
        // With a quantity of 1 the profit of the sale is simply total minus cost.
        sql(u"INSERT INTO sale_items (id, sale_id, product_id, product_name, qty, unit_price, cost_price, "
            "line_total, created_at) VALUES (?, ?, ?, 'Tea', 1, ?, ?, ?, ?)"_s,
            {newId(), id, product, total, cost, total, when});
        sql(u"INSERT INTO sale_payments (id, sale_id, method, amount, created_at) VALUES (?, ?, 'cash', ?, ?)"_s,
            {newId(), id, total, when});
    }
    // Makes the product on the first call and reuses it afterwards. SetUp() makes that first call,
    // so addSale() later raises no product event.
    QString productId()
    {
        if (m_product.isEmpty()) {
            m_product = addProduct(u"Tea"_s, std::nullopt, 100).id;
        }
        return m_product;
    }

    DashboardController& controller() { return *m_controller; }
    QString userId;

private:
    std::unique_ptr<test::ScopedFakeClock> m_clock;
    std::unique_ptr<DashboardController> m_controller;
    QString m_product;
};

TEST_F(DashboardControllerTest, EmptyShopShowsZeroFiguresAndFullSeries)
{
    DashboardController& c = openController();
    ASSERT_TRUE(c.summary.value());
    EXPECT_FALSE(c.busy.value());
    EXPECT_EQ(c.summary.value()->netSalesToday, 0);
    EXPECT_EQ(c.summary.value()->lastSevenDays.size(), 7);
    EXPECT_EQ(c.rangeRevenue.value(), 0);
    EXPECT_EQ(c.rangeSalesCount.value(), 0);
    EXPECT_EQ(c.rangeProfit.value(), 0);
    EXPECT_EQ(c.rangeExpenses.value(), 0);
    EXPECT_EQ(c.monthSales.value(), 0);
    // The thirty days run from 18 April to 17 May and the twelve months from June 2023 to May
    // 2024, today and this month included. Periods without sales still have a bucket, so the
    // charts keep their full width.
    ASSERT_EQ(c.dailySeries.value().size(), 30);
    EXPECT_EQ(c.dailySeries.value().first().key, u"2024-04-18"_s);
    EXPECT_EQ(c.dailySeries.value().last().key, u"2024-05-17"_s);
    ASSERT_EQ(c.monthlySeries.value().size(), 12);
    EXPECT_EQ(c.monthlySeries.value().first().key, u"2023-06"_s);
    EXPECT_EQ(c.monthlySeries.value().last().key, u"2024-05"_s);
    for (const SalesBucket& b : c.dailySeries.value() + c.monthlySeries.value()) {
        EXPECT_EQ(b.revenue, 0);
        EXPECT_EQ(b.invoiceCount, 0);
    }
    EXPECT_TRUE(c.topProducts.value().isEmpty());
    EXPECT_FALSE(c.topProduct());
    EXPECT_TRUE(c.payments.value().isEmpty());
    EXPECT_TRUE(c.lowStockRows.value().isEmpty());
    EXPECT_EQ(c.lowStockTotal.value(), 0);
    EXPECT_EQ(c.lowStockPage.value(), 1);
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(DashboardControllerTest, FiguresOfTheRangeTheSeriesAndTheSummary)
{
    const QDate today(2024, 5, 17);
    // Three sales, one inside each wider period: today (1,500 at a cost of 600, so 900 profit),
    // three days ago, and February. The month adds the first two to 2,200, while the range figures
    // take today's alone.
    addSale(local(today, QTime(9, 0)).toUTC(), 1500, 600);
    addSale(local(today.addDays(-3)).toUTC(), 700, 100);
    addSale(local(QDate(2024, 2, 10)).toUTC(), 9000, 1000);
    DashboardController& c = openController();
    EXPECT_EQ(c.rangeRevenue.value(), 1500);
    EXPECT_EQ(c.rangeSalesCount.value(), 1);
    EXPECT_EQ(c.rangeProfit.value(), 900);
    EXPECT_EQ(c.monthSales.value(), 2200);
    // Index 0 is June 2023, so February 2024 is index 8.
    EXPECT_EQ(c.monthlySeries.value().at(8).revenue, 9000) << "February 2024";
    // The last index, 29, is today, and three days earlier is 26.
    EXPECT_EQ(c.dailySeries.value().at(26).revenue, 700);
    EXPECT_EQ(c.payments.value(), (PaymentTotals{{u"cash"_s, 1500}}));
    ASSERT_TRUE(c.topProduct());
    EXPECT_EQ(c.topProduct()->name, u"Tea"_s);
    EXPECT_EQ(c.summary.value()->salesCountToday, 1);
    EXPECT_EQ(c.rangeLabel(), u"Today"_s);
}

// The same preset again does nothing; another one reloads only the range figures; a custom
// range over years sums all of it; a preset after it clears it.
TEST_F(DashboardControllerTest, RangeSelection)
{
    DashboardController& c = openController();
    addSale(local(QDate(2024, 5, 15)).toUTC(), 400); // written without an event: nothing reloads by itself
    addSale(local(QDate(2021, 3, 3)).toUTC(), 50);

    test::await(c.selectRange(DashboardRange::today));
    EXPECT_EQ(c.rangeRevenue.value(), 0) << "choosing the current preset again does nothing";

    test::await(c.selectRange(DashboardRange::last7Days));
    EXPECT_EQ(c.range.value(), DashboardRange::last7Days);
    // The seven days start on 11 May, so the sale of 15 May counts and the one of 2021 does not.
    EXPECT_EQ(c.rangeRevenue.value(), 400);
    // The sale of 15 May belongs to this month too; a full reload would have made this 400.
    EXPECT_EQ(c.monthSales.value(), 0) << "only the range figures reload";

    // The answer has to be queued before the picker runs, because the test waits for the whole
    // call, dialog included.
    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(2020, 1, 1), QDate(2024, 5, 17)});
    test::await(c.pickCustomRange());
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    EXPECT_EQ(dialogs().dateRangeRequests[0].first, QDate(2020, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests[0].last, QDate(2024, 5, 17));
    EXPECT_EQ(c.range.value(), DashboardRange::custom);
    EXPECT_EQ(c.rangeRevenue.value(), 450) << "a range longer than 367 days still sums every day";
    EXPECT_EQ(c.rangeSalesCount.value(), 2);
    EXPECT_EQ(c.rangeLabel(), u"01/01/2020 \u2013 17/05/2024"_s);

    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    test::await(c.pickCustomRange());
    EXPECT_EQ(c.range.value(), DashboardRange::custom) << "a cancelled dialog changes nothing";
    // The picker opens on the custom range now in force, so the user can adjust it.
    EXPECT_EQ(dialogs().dateRangeRequests[1].initial, (DateRange{QDate(2020, 1, 1), QDate(2024, 5, 17)}));

    test::await(c.selectRange(DashboardRange::last7Days));
    EXPECT_EQ(c.range.value(), DashboardRange::last7Days);
    EXPECT_FALSE(c.customRange.value());
    EXPECT_EQ(c.rangeRevenue.value(), 400);
}

// Page 3 of 3 shown, then restocking leaves 10 low items: the next load falls back to page 2.
TEST_F(DashboardControllerTest, LowStockPagerFallsBackFromAPagePastTheEnd)
{
    for (int i = 0; i < 20; ++i) {
        // The number is padded to two digits so that the names sort as the numbers do, which the
        // text comparison in the later update relies on. Stock runs from 0 to 19, all under the
        // threshold of 50.
        Product p = addProduct(u"Low %1"_s.arg(i, 2, 10, QChar(u'0')), std::nullopt, i);
        sql(u"UPDATE products SET low_stock_threshold = 50 WHERE id = ?"_s, {p.id});
    }
    DashboardController& c = openController();
    EXPECT_EQ(c.lowStockTotal.value(), 20);
    ASSERT_EQ(c.lowStockRows.value().size(), 8);
    EXPECT_EQ(c.lowStockRows.value().first().productName, u"Low 00"_s) << "lowest stock first";
    EXPECT_EQ(c.summary.value()->lowStockCount, 20);
    EXPECT_EQ(c.activeStockItems.value(), 21) << "the twenty and the tea";

    // Pages hold 8 rows, so 20 items make 8 + 8 + 4 and page 3 has four.
    test::await(c.showLowStockPage(3));
    EXPECT_EQ(c.lowStockPage.value(), 3);
    EXPECT_EQ(c.lowStockRows.value().size(), 4);

    // Restocks Low 10 to Low 19. Tea also sorts after them but already has 100 in stock. Ten low
    // items remain, 8 + 2, so page 3 is gone and page 2 shows two.
    sql(u"UPDATE products SET stock_qty = 100 WHERE name >= 'Low 10'"_s);
    test::await(c.load());
    EXPECT_EQ(c.lowStockTotal.value(), 10);
    EXPECT_EQ(c.lowStockPage.value(), 2);
    EXPECT_EQ(c.lowStockRows.value().size(), 2);
}

// The overlay shows during the first load only; reloads replace the figures in place.
TEST_F(DashboardControllerTest, BusyOnlyBeforeTheFirstSummary)
{
    // Built by hand and loaded without open(), so that the notifier is in place before the first
    // load begins and sees busy turn on.
    auto controller = std::make_unique<DashboardController>();
    QList<bool> seen;
    // The notifier unsubscribes when it is destroyed. It is declared after the controller and the
    // list, so it goes before the two objects its callback uses.
    const QPropertyNotifier watch = controller->busy.addNotifier([&] { seen << controller->busy.value(); });
    test::await(controller->load());
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    seen.clear();
    test::await(controller->load());
    test::await(controller->selectRange(DashboardRange::thisYear));
    EXPECT_TRUE(seen.isEmpty());
    controller->close();
}

// A data change reloads everything; once closed, changes do nothing.
TEST_F(DashboardControllerTest, ChangesReloadUntilClosed)
{
    DashboardController& c = openController();
    addSale(local(QDate(2024, 5, 17), QTime(10, 0)).toUTC(), 300);
    bus().emitChange(DataDomain::sales, u"sale.create"_s);
    settle();
    EXPECT_EQ(c.rangeRevenue.value(), 300);
    EXPECT_EQ(c.summary.value()->netSalesToday, 300);

    // Closes without destroying, so c can still be read below; TearDown closes it a second time,
    // which close() has to allow.
    c.close();
    addSale(local(QDate(2024, 5, 17), QTime(11, 0)).toUTC(), 200);
    bus().emitChange(DataDomain::sales, u"sale.create"_s);
    settle();
    // A reload would have given 500.
    EXPECT_EQ(c.rangeRevenue.value(), 300);
}

// A failing query shows one error titled "Dashboard"; the loaders that worked keep their values.
TEST_F(DashboardControllerTest, FailedLoaderReportsOnceAndTheOthersUpdate)
{
    DashboardController& c = openController();
    addSale(local(QDate(2024, 5, 17), QTime(10, 0)).toUTC(), 300);
    // Both the range figures and the summary read this table, so two loaders fail, yet one message
    // is expected.
    sql(u"DROP TABLE expenses"_s);
    clearNotifications();
    test::await(c.load());
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications()[0].title, u"Dashboard"_s);
    EXPECT_EQ(c.rangeRevenue.value(), 300) << "set before the expenses query failed";
    EXPECT_EQ(c.dailySeries.value().last().revenue, 300);
    EXPECT_EQ(c.summary.value()->netSalesToday, 0) << "the summary reads the expenses too and kept its value";
}

// One shop mode and whether its first dashboard should raise the alert. The text in what becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct AlertCase {
    const char* what;
    test::ModeService mode;
    bool alerts;
};

class DashboardControllerAlert : public DashboardControllerTest,
                                 public ::testing::WithParamInterface<AlertCase> { };

// With expired products the first dashboard of a sign-in raises the alert, reopening does not,
// a new sign-in does again; never in café mode.
TEST_P(DashboardControllerAlert, OncePerSignInAndNeverInCafeMode)
{
    const AlertCase& c = GetParam();
    // The mode has to be set before the dashboard opens, because the alert is decided during its
    // first load.
    setMode(c.mode);
    addProduct(u"Old milk"_s, -3);
    EXPECT_EQ(openController().expiry().expiryAlertRequested.value(), c.alerts);
    // Counted in both modes: café mode holds back the alert, not the figures. This reads the
    // controller that is already open, as opening another would use up the second visit checked
    // next.
    EXPECT_EQ(controller().expiry().expiredCount.value(), 1);
    // This is a new controller, so what was already alerted must be remembered outside it.
    EXPECT_FALSE(openController().expiry().expiryAlertRequested.value()) << "same sign-in";
    signInAgain();
    EXPECT_EQ(openController().expiry().expiryAlertRequested.value(), c.alerts) << "new sign-in";
}

INSTANTIATE_TEST_SUITE_P(Modes, DashboardControllerAlert,
    ::testing::Values(AlertCase{"retail", test::ModeService::retail, true},
        AlertCase{"cafe", test::ModeService::cafe, false}),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace zavod
