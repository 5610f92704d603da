/*
 * Checks the sales, payment and stock figures of the repositories against a database filled by the
 * test fixture. Each test builds products and sales, stores them, and runs a query with a lambda
 * through onDb or by awaiting an asynchronous member. Expected values come either from the oracle
 * functions, which work on the same in-memory history that was written, or from small hand-made
 * sales whose sums are easy to follow. A history must therefore be complete before write is
 * called, since later changes to it would reach the oracle but not the database.
 */
#include "core/formatting.h"
#include "dashboard/dashboard_repository.h"
#include "inventory/stock_item_repository.h"
#include "reports/sales_stats_repository.h"
#include "stats_fixture.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace zavod {

// GoogleTest finds PrintTo through argument-dependent lookup, so these overloads stay in zavod
// rather than in the nested test namespace. They make a failed list comparison show keys and
// amounts.
void PrintTo(const SalesBucket& b, std::ostream* out)
{
    *out << b.key.toStdString() << " revenue=" << b.revenue << " count=" << b.invoiceCount
         << " profit=" << b.profit;
}

void PrintTo(const PaymentTotal& p, std::ostream* out)
{
    *out << p.method.toStdString() << "=" << p.amount;
}

namespace test {
namespace {

using namespace Qt::StringLiterals;

// Returns void because the ASSERT macros need that. Quantity is a floating-point sum that may
// differ in its last digits, so it gets a tolerance; revenue and profit must match exactly.
void expectSameRows(const QList<TopProductRow>& actual, const QList<TopProductRow>& expected)
{
    // Stops before the loop can index past the end of expected. A failure here leaves this helper
    // only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << "row " << i;
        EXPECT_NEAR(actual[i].quantity, expected[i].quantity, 1e-9) << "row " << i;
        EXPECT_EQ(actual[i].revenue, expected[i].revenue) << "row " << i;
        EXPECT_EQ(actual[i].profit, expected[i].profit) << "row " << i;
    }
}

// Noon lies well inside the day, away from clock changes around midnight, so the rounding to the
// day's bounds starts from the right date.
QDateTime dayStart(const QDate& day)
{
    return startOfDay(QDateTime(day, QTime(12, 0)));
}

QDateTime dayEnd(const QDate& day)
{
    return endOfDay(QDateTime(day, QTime(12, 0)));
}

class SalesStatsRepositoryTest : public SalesStatsTest {
protected:
    // Hands fn to the database service and returns the awaited result. The repository cores take
    // the Connection that fn receives, so they are called from inside such a lambda.
    template <typename F> auto onDb(F fn) { return await(DatabaseService::instance().run(fn)); }
};

// Every figure over a generated history equals the same figure added up row by row.
TEST_F(SalesStatsRepositoryTest, FiguresEqualTheRowByRowSums)
{
    const QDate last(2024, 4, 12);
    const ShopHistory history = generate(last, 20241216);
    write(history);
    // Without returns in the history the comparisons below could pass even if returns were never
    // subtracted.
    ASSERT_FALSE(history.returns.isEmpty());
    const QDateTime all0 = dayStart(last.addDays(-70));
    const QDateTime all1 = dayEnd(last);
    ASSERT_GT(oracle::netSales(history, all0, all1), 0) << "the history has something to add up";
    ASSERT_GT(oracle::expensesTotal(history, all0, all1), 0);

    const QDate monthStart(2024, 4, 1);
    // Neighbouring ranges meet at a month boundary: 31 March closes one and 1 April opens the
    // next, so a sale put on the wrong side changes both results. Both ends are inclusive days, so
    // "last seven days" starts six days back, on 6 April. "everything" runs ten days past the last
    // date, so empty days at the end are compared too.
    const struct {
        const char* name;
        QDateTime from;
        QDateTime to;
    } ranges[] = {
        {"last day", dayStart(last), dayEnd(last)},
        {"last seven days", dayStart(last.addDays(-6)), dayEnd(last)},
        {"this month", dayStart(monthStart), dayEnd(last)},
        {"previous month", dayStart(QDate(2024, 3, 1)), dayEnd(QDate(2024, 3, 31))},
        {"the month's last day", dayStart(QDate(2024, 3, 31)), dayEnd(QDate(2024, 3, 31))},
        {"the next month's first day", dayStart(monthStart), dayEnd(monthStart)},
        {"everything", dayStart(last.addDays(-70)), dayEnd(last.addDays(10))},
        {"nothing yet", dayStart(QDate(2023, 1, 1)), dayEnd(QDate(2023, 1, 31))},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        const QDateTime from = r.from;
        const QDateTime to = r.to;
        EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::netSales(c, from, to); }),
            oracle::netSales(history, from, to));
        EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::profit(c, from, to); }),
            oracle::profit(history, from, to));
        EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::expensesTotal(c, from, to); }),
            oracle::expensesTotal(history, from, to));
        for (const ReportBucket bucket : {ReportBucket::day, ReportBucket::month, ReportBucket::hour}) {
            const QList<SalesBucket> got
                = onDb([=](Connection& c) { return SalesStatsRepository::series(c, from, to, bucket); });
            EXPECT_EQ(got, oracle::series(history, from, to, bucket))
                << "bucket " << static_cast<int>(bucket);
        }
        // A limit below the number of products sold also tests which products are picked, not just
        // their figures.
        for (const int limit : {1, 3, 10}) {
            expectSameRows(
                onDb([=](Connection& c) { return SalesStatsRepository::topProducts(c, from, to, limit); }),
                oracle::topProducts(history, from, to, limit));
        }
        EXPECT_EQ(onDb([=](Connection& c) { return DashboardRepository::paymentsByMethod(c, from, to); }),
            oracle::payments(history, from, to));
    }
}

TEST_F(SalesStatsRepositoryTest, SummaryIsTodayAndTheLastSevenDays)
{
    const QDate last(2024, 4, 12);
    const ShopHistory history = generate(last, 7);
    write(history);
    // The clock says 18:30, but the expected figures run to the end of the day, so "today" means
    // the whole calendar day and not the time up to now.
    const QDateTime now = localAt(last, QTime(18, 30));
    const DashboardSummary summary
        = onDb([=](Connection& c) { return SalesStatsRepository::dashboardSummary(c, now); });

    const QDateTime from = dayStart(last);
    const QDateTime to = dayEnd(last);
    EXPECT_EQ(summary.salesCountToday, oracle::salesCount(history, from, to));
    EXPECT_EQ(summary.netSalesToday, oracle::netSales(history, from, to));
    EXPECT_EQ(summary.profitToday, oracle::profit(history, from, to));
    EXPECT_EQ(summary.expensesToday, oracle::expensesTotal(history, from, to));
    // These three are fixed numbers rather than oracle results, so they must be changed along with
    // the products, customers or shifts that the fixture creates.
    EXPECT_EQ(summary.activeProducts, 6);
    EXPECT_EQ(summary.activeCustomers, 0);
    EXPECT_EQ(summary.openShifts, 0);
    EXPECT_EQ(
        summary.lastSevenDays, oracle::series(history, dayStart(last.addDays(-6)), to, ReportBucket::day));
    // From six days back through today makes seven buckets, so a day without sales still needs its
    // own entry.
    EXPECT_EQ(summary.lastSevenDays.size(), 7);
    expectSameRows(summary.topProductsToday, oracle::topProducts(history, from, to, 5));
}

// A return made today for a sale of last week lowers today and leaves that week as it was.
TEST_F(SalesStatsRepositoryTest, ReturnCountsOnTheDayItWasMade)
{
    const QDate today(2024, 5, 20);
    // The cost of 300 is repeated in each line below. Last week's sale of 4 at 1000 gives revenue
    // 4000 and profit 4 * (1000 - 300) = 2800.
    const QString id = addProduct(u"Tea"_s, 300);
    ShopHistory h;
    h.sales << sale(localAt(today.addDays(-7), QTime(10, 0)), u"partially_returned"_s,
        {line(id, 4, 1000, 300)}, {{u"cash"_s, 4000}});
    h.sales << sale(
        localAt(today, QTime(9, 0)), u"completed"_s, {line(id, 1, 1000, 300)}, {{u"card"_s, 1000}});
    // A cancelled sale must add nothing. If it counted, today's revenue would be 9000 instead of
    // 0.
    h.sales << sale(
        localAt(today, QTime(9, 5)), u"cancelled"_s, {line(id, 9, 1000, 300)}, {{u"cash"_s, 9000}});
    h.returns << refund(h.sales[0], localAt(today, QTime(11, 0)), u"cash"_s, {{0, 1}});
    write(h);

    const QDateTime from = dayStart(today);
    const QDateTime to = dayEnd(today);
    const QDateTime weekFrom = dayStart(today.addDays(-7));
    const QDateTime weekTo = dayEnd(today.addDays(-7));
    EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::netSales(c, from, to); }), 0);
    EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::profit(c, from, to); }), 0);
    EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::netSales(c, weekFrom, weekTo); }), 4000);
    EXPECT_EQ(onDb([=](Connection& c) { return SalesStatsRepository::profit(c, weekFrom, weekTo); }), 2800);
    const PaymentTotals paid
        = onDb([=](Connection& c) { return DashboardRepository::paymentsByMethod(c, from, to); });
    // Cash goes negative because today holds only its refund. It comes before card although the
    // card sale was earlier, so the order does not follow time.
    EXPECT_EQ(paid, (PaymentTotals{{u"cash"_s, -1000}, {u"card"_s, 1000}}));
    const QList<SalesBucket> days
        = onDb([=](Connection& c) { return SalesStatsRepository::series(c, weekFrom, to); });
    // Seven days ago through today, both included, gives eight buckets. The last has an invoice
    // count of 1: neither the cancelled sale nor the return changes it.
    ASSERT_EQ(days.size(), 8);
    EXPECT_EQ(days.first(), (SalesBucket{today.addDays(-7).toString(u"yyyy-MM-dd"_s), 4000, 1, 2800}));
    EXPECT_EQ(days.last(), (SalesBucket{today.toString(u"yyyy-MM-dd"_s), 0, 1, 0}));
}

// Chosen by gross revenue, ordered by net: a product returned more than it sold goes last.
TEST_F(SalesStatsRepositoryTest, TopProductsNetOfReturnsAndKeptWithinTheLimits)
{
    const QDate today(2024, 5, 20);
    const QString big = addProduct(u"Big"_s, 100);
    const QString small = addProduct(u"Small"_s, 10);
    ShopHistory h;
    // Sold outside the queried day, this gives the later return of 4 units something to draw on
    // without adding to today's gross revenue.
    h.sales << sale(
        localAt(today.addDays(-3), QTime(10, 0)), u"partially_returned"_s, {line(small, 10, 500, 10)});
    h.sales << sale(
        localAt(today, QTime(10, 0)), u"completed"_s, {line(big, 1, 3000, 100), line(small, 1, 500, 10)});
    h.returns << refund(h.sales[0], localAt(today, QTime(12, 0)), u"cash"_s, {{0, 4}});
    // With Big and Small this makes 207 products sold today, more than the cap of 200, so the cap
    // can be seen in the result size.
    for (int i = 0; i < 205; ++i) {
        h.sales << sale(localAt(today, QTime(13, 0)), u"completed"_s,
            {line(addProduct(u"Bulk %1"_s.arg(i), 1), 1, 10, 1)});
    }
    write(h);
    const QDateTime from = dayStart(today);
    const QDateTime to = dayEnd(today);

    // Small grosses 500 today against 10 for each Bulk product, so it takes the second place.
    // Picked by net revenue, 500 - 2000 = -1500, it would fall behind them all and drop out.
    const QList<TopProductRow> two
        = onDb([=](Connection& c) { return SalesStatsRepository::topProducts(c, from, to, 2); });
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].revenue, 3000);
    EXPECT_EQ(two[1].revenue, 500 - 2000);
    EXPECT_DOUBLE_EQ(two[1].quantity, 1 - 4);
    // The return gives back the cost as well as the price: 490 earned less 1960 returned is -1470.
    EXPECT_EQ(two[1].profit, (500 - 10) - (2000 - 40));

    // Pairs of requested limit and expected row count. Limits are clamped to 1 through 200, so 0
    // and -5 give one row and 500 gives 200.
    const std::pair<int, qsizetype> limits[] = {{0, 1}, {-5, 1}, {500, 200}, {200, 200}};
    for (const auto& [asked, size] : limits) {
        // A plain int for the lambda to capture, as capturing a structured binding is not allowed
        // before C++20.
        const int limit = asked;
        EXPECT_EQ(
            onDb([=](Connection& c) { return SalesStatsRepository::topProducts(c, from, to, limit); }).size(),
            size)
            << "limit " << limit;
    }
    // The lower clamp does not invent a row: a day without sales gives an empty list.
    EXPECT_TRUE(onDb([=](Connection& c) {
        return SalesStatsRepository::topProducts(c, dayStart(today.addDays(1)), dayEnd(today.addDays(1)), 5);
    }).isEmpty());
}

TEST_F(SalesStatsRepositoryTest, PaymentsNetOfRefundsInTheirOrder)
{
    const QDate today(2024, 5, 20);
    const QString id = addProduct(u"Tea"_s, 1);
    ShopHistory h;
    h.sales << sale(
        localAt(today.addDays(-2), QTime(10, 0)), u"returned"_s, {line(id, 1, 400, 1)}, {{u"credit"_s, 400}});
    h.sales << sale(
        localAt(today, QTime(10, 0)), u"partially_returned"_s, {line(id, 1, 1000, 1)}, {{u"cash"_s, 1000}});
    h.sales << sale(localAt(today, QTime(11, 0)), u"completed"_s, {line(id, 1, 50, 1)}, {{u"other"_s, 50}});
    // Returning 0.3 of a unit priced 1000 refunds 300, which leaves 700 in cash.
    h.returns << refund(h.sales[1], localAt(today, QTime(12, 0)), u"cash"_s, {{0, 0.3}});
    // The credit sale was two days ago, so only its refund falls in the range. The method still
    // appears, at -400.
    h.returns << refund(h.sales[0], localAt(today, QTime(12, 0)), u"credit"_s, {{0, 1}});
    write(h);
    EXPECT_EQ(onDb([=](Connection& c) {
        return DashboardRepository::paymentsByMethod(c, dayStart(today), dayEnd(today));
    }),
        (PaymentTotals{{u"cash"_s, 700}, {u"credit"_s, -400}, {u"other"_s, 50}}));
}

// The change handed back leaves the cash taken, so the methods add up to the sales.
TEST_F(SalesStatsRepositoryTest, PaymentsCountCashNetOfTheChangeGiven)
{
    const QDate today(2024, 5, 20);
    const QString id = addProduct(u"Tea"_s, 1);
    // Payments hold what the customer handed over, so in each row they equal total plus change:
    // 1000 + 3000 = 3500 + 500.
    const struct {
        const char* what;
        qint64 total;
        QList<std::pair<QString, qint64>> payments;
        qint64 change;
    } sales[] = {
        {"50.00 cash for 29.47", 2947, {{u"cash"_s, 5000}}, 2053},
        {"card and cash with change", 3500, {{u"card"_s, 1000}, {u"cash"_s, 3000}}, 500},
        {"exact cash", 1200, {{u"cash"_s, 1200}}, 0},
    };
    ShopHistory h;
    for (const auto& c : sales) {
        FixtureSale s
            = sale(localAt(today, QTime(10, 0)), u"completed"_s, {line(id, 1, c.total, 1)}, c.payments);
        // Must be set before the append, which stores a copy of s.
        s.change = c.change;
        h.sales << s;
    }
    write(h);
    const QDateTime from = dayStart(today);
    const QDateTime to = dayEnd(today);
    const PaymentTotals paid
        = onDb([=](Connection& c) { return DashboardRepository::paymentsByMethod(c, from, to); });
    // The second sale keeps 3000 - 500 = 2500 of its cash, and its card part stays whole. Together
    // the methods make 7647, the same as 2947 + 3500 + 1200.
    EXPECT_EQ(paid, (PaymentTotals{{u"cash"_s, 2947 + 2500 + 1200}, {u"card"_s, 1000}}));
    qint64 sum = 0;
    for (const PaymentTotal& total : paid) {
        sum += total.amount;
    }
    EXPECT_EQ(sum, onDb([=](Connection& c) { return SalesStatsRepository::netSales(c, from, to); }));
}

// A product with variants counts once per active variant, in both counts.
TEST_F(SalesStatsRepositoryTest, StockCountsFollowTheStockItems)
{
    // The last two numbers are the stock and the low-stock threshold, so 2 against 5 is low and 20
    // against 5 is not.
    addProduct(u"Low"_s, 1, 2, 5);
    addProduct(u"Fine"_s, 1, 20, 5);
    // The shirt's own stock of 0 is not counted once it has variants; they are measured against
    // its threshold of 4. S with 1 is low, M with 10 is not, and the inactive L is left out.
    const QString shirt = addProduct(u"Shirt"_s, 1, 0, 4);
    addVariant(shirt, u"S"_s, 1);
    addVariant(shirt, u"M"_s, 10);
    addVariant(shirt, u"L"_s, 0, false);
    // Low and S are the two low items; Low, Fine, S and M are the four active ones.
    EXPECT_EQ(onDb([](Connection& c) { return StockItemRepository::countLowStock(c); }), 2);
    EXPECT_EQ(onDb([](Connection& c) { return DashboardRepository::countActiveStockItems(c); }), 4);
    EXPECT_EQ(await(StockItemRepository().countLowStock()), 2);
}

// The async forms give what their cores give.
TEST_F(SalesStatsRepositoryTest, AsyncFormsRunTheirCores)
{
    const QDate last(2024, 4, 12);
    const ShopHistory history = generate(last, 99);
    write(history);
    const QDateTime from = dayStart(last.addDays(-29));
    const QDateTime to = dayEnd(last);
    const SalesStatsRepository stats;
    EXPECT_EQ(await(stats.netSales(from, to)), oracle::netSales(history, from, to));
    EXPECT_EQ(await(stats.profit(from, to)), oracle::profit(history, from, to));
    EXPECT_EQ(await(stats.expensesTotal(from, to)), oracle::expensesTotal(history, from, to));
    // No bucket is passed here, so this also pins the default to days.
    EXPECT_EQ(await(stats.series(from, to)), oracle::series(history, from, to, ReportBucket::day));
    expectSameRows(await(stats.topProducts(from, to, 4)), oracle::topProducts(history, from, to, 4));
    EXPECT_EQ(await(DashboardRepository().paymentsByMethod(from, to)), oracle::payments(history, from, to));
}

} // namespace
} // namespace test
} // namespace zavod
