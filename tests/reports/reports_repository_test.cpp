/*
 * Checks the queries of ReportsRepository against a database filled by the fixture. Some tests
 * write a generated shop and compare each report with reports_oracle, which computes the same
 * figures from the same rows. Others write a few rows by hand and state the expected figures, to
 * pin down rounding, status rules, day limits, search and paging. In both, the rows must be
 * written before a report is read, and reads go through onDb, which runs a repository call on a
 * connection and waits for its result. Lists with a fixed order are compared page by page, and
 * lists whose ties are free are first put in one order.
 */
#include "core/formatting.h"
#include "reports/reports_repository.h"
#include "reports_fixture.h"
#include "reports_oracle.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace zavod {

namespace {
// Quotes a present value, so that an empty string and a null look different in a failure message.
std::string text(const std::optional<QString>& value)
{
    return value ? '"' + value->toStdString() + '"' : std::string("null");
}
} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stand outside the
// unnamed namespace. Without them a failed comparison would print a row as raw bytes.
void PrintTo(const SupplierReportRow& r, std::ostream* out)
{
    *out << r.name.toStdString() << " phone=" << text(r.phone) << " balance=" << r.balance
         << " total=" << r.purchaseTotal << " count=" << r.purchaseCount;
}
void PrintTo(const CustomerReportRow& r, std::ostream* out)
{
    *out << r.name.toStdString() << " phone=" << text(r.phone) << " balance=" << r.creditBalance
         << " limit=" << r.creditLimit << " total=" << r.purchaseTotal << " count=" << r.purchaseCount;
}
void PrintTo(const ExpenseTrendPoint& p, std::ostream* out)
{
    *out << p.key.toStdString() << "=" << p.total;
}
void PrintTo(const ExpenseByCategoryRow& r, std::ostream* out)
{
    *out << text(r.categoryName) << " total=" << r.total << " count=" << r.count;
}
void PrintTo(const StockValuationRow& r, std::ostream* out)
{
    *out << r.productName.toStdString() << "/" << text(r.variantName) << " category=" << text(r.categoryName)
         << " qty=" << r.stockQty << " " << r.unit.toStdString() << " cost=" << r.costPrice
         << " price=" << r.salePrice;
}
// The ISO date shows whole seconds, so two times that differ by milliseconds print alike although
// they compare as unequal.
void PrintTo(const DeadStockRow& r, std::ostream* out)
{
    *out << r.productName.toStdString() << "/" << text(r.variantName) << " qty=" << r.stockQty << " "
         << r.unit.toStdString() << " value=" << r.costValue
         << " last=" << (r.lastSold ? r.lastSold->toString(Qt::ISODate).toStdString() : std::string("never"));
}
void PrintTo(const MovementTypeRow& r, std::ostream* out)
{
    *out << r.type.toStdString() << " count=" << r.count << " in=" << r.qtyIn << " out=" << r.qtyOut;
}
void PrintTo(const ReportStockSummary& s, std::ostream* out)
{
    *out << "products=" << s.productCount << " units=" << s.units << " cost=" << s.costValue
         << " retail=" << s.retailValue;
}
void PrintTo(const ProfitTrendPoint& p, std::ostream* out)
{
    *out << p.key.toStdString() << " revenue=" << p.revenue << " cogs=" << p.costOfGoods
         << " expenses=" << p.expenses;
}
void PrintTo(const CashierSalesRow& r, std::ostream* out)
{
    *out << text(r.name) << " count=" << r.count << " revenue=" << r.revenue << " profit=" << r.profit;
}
void PrintTo(const CategorySalesRow& r, std::ostream* out)
{
    *out << text(r.categoryName) << "=" << r.revenue;
}

namespace test {
namespace {

using namespace Qt::StringLiterals;
namespace ro = reports_oracle;

// Noon is merely a moment inside the wanted day, in local time. The start itself comes from the
// same startOfDay helper that the application offers.
QDateTime dayStart(const QDate& day)
{
    return startOfDay(QDateTime(day, QTime(12, 0)));
}

QDateTime dayEnd(const QDate& day)
{
    return endOfDay(QDateTime(day, QTime(12, 0)));
}

// A page as the reports must cut it from the whole ordered list.
template <typename T> void expectPage(const PagedResult<T>& got, const QList<T>& all, int page, int size)
{
    // Repeats the limits the repository must apply, a size from 1 to 200 and a page of at least 1,
    // so callers may pass values outside them.
    const int kept = std::clamp(size, 1, 200);
    const int number = std::max(page, 1);
    EXPECT_EQ(got.page, number);
    EXPECT_EQ(got.pageSize, kept);
    EXPECT_EQ(got.total, all.size());
    // Pages count from 1: page 2 of size 3 starts at index (2 - 1) * 3 = 3 and holds indexes 3 to
    // 5. A start past the end gives an empty list, as a page past the end must.
    EXPECT_EQ(got.items, all.mid(qsizetype{number - 1} * kept, kept)) << "page " << page << " of " << size;
}

// The trend reports fill exactly the keys they are given, so the tests take them from the oracle's
// sales series and hand the same list to both sides.
QStringList keysOf(const QList<SalesBucket>& series)
{
    QStringList keys;
    for (const SalesBucket& b : series) {
        keys << b.key;
    }
    return keys;
}

// The rows of a list whose order of equal amounts is free: in order of the amount, and the same
// rows as the computation once both are put in its order.
template <typename T, typename Amount, typename Less>
void expectSameRowsByAmount(QList<T> got, const QList<T>& expected, Amount amount, Less less)
{
    // Checks the order before sorting, since sorting would hide a wrong one. Neighbours may be
    // equal, because only the amounts have a set order.
    for (qsizetype i = 1; i < got.size(); ++i) {
        EXPECT_GE(amount(got.at(i - 1)), amount(got.at(i))) << "row " << i;
    }
    // `got` is a copy and may be reordered. `expected` must already be in the order of `less`, or
    // equal sets of rows would compare as different.
    std::stable_sort(got.begin(), got.end(), less);
    EXPECT_EQ(got, expected);
}

// The type is enough as a key because each type has a single row.
bool movementLess(const MovementTypeRow& a, const MovementTypeRow& b)
{
    return a.type < b.type;
}

class ReportsRepositoryTest : public ReportsTest {
protected:
    // Hands fn to the database service and waits for the result, so the tests read as plain calls.
    // The helpers below wrap the repository functions that take a connection.
    template <typename F> auto onDb(F fn) { return await(DatabaseService::instance().run(fn)); }

    QList<ExpenseByCategoryRow> expensesByCategory(const QDateTime& from, const QDateTime& to)
    {
        return onDb([=](Connection& c) { return ReportsRepository::expensesByCategory(c, from, to); });
    }
    QList<CategorySalesRow> revenueByCategory(const QDateTime& from, const QDateTime& to)
    {
        return onDb([=](Connection& c) { return ReportsRepository::revenueByCategory(c, from, to); });
    }
    QList<MovementTypeRow> movementsByType(const QDateTime& from, const QDateTime& to)
    {
        return onDb([=](Connection& c) { return ReportsRepository::movementsByType(c, from, to); });
    }
    PagedResult<CashierSalesRow> cashiers(
        const QDateTime& from, const QDateTime& to, int page = 1, int size = 50)
    {
        return onDb(
            [=](Connection& c) { return ReportsRepository::salesByCashier(c, from, to, page, size); });
    }
    QList<ProfitTrendPoint> salesTrend(
        ReportBucket bucket, const QDateTime& from, const QDateTime& to, const QStringList& keys)
    {
        return onDb([=](Connection& c) { return ReportsRepository::salesTrend(c, bucket, from, to, keys); });
    }
    // Reads just the first 50 rows, so it suits the tests with a few suppliers. `byVolume` chooses
    // between the list by balance and the one by purchases.
    PagedResult<SupplierReportRow> suppliers(bool byVolume, const QDateTime& from, const QDateTime& to)
    {
        return onDb(
            [=](Connection& c) { return ReportsRepository::suppliersPage(c, byVolume, from, to, 1, 50); });
    }
    PagedResult<DeadStockRow> deadStock(const QDateTime& cutoff, int page = 1, int size = 50)
    {
        return onDb([=](Connection& c) { return ReportsRepository::deadStockPage(c, cutoff, page, size); });
    }
    PagedResult<StockValuationRow> valuation(const QString& search, int page = 1, int size = 50)
    {
        return onDb(
            [=](Connection& c) { return ReportsRepository::inventoryValuationPage(c, page, size, search); });
    }
    ReportStockSummary summary()
    {
        return onDb([](Connection& c) { return ReportsRepository::stockSummary(c); });
    }
};

// The amounts by which the three lists with free ties are ordered, largest first. Each goes with
// the comparison that fixes the rest of the order.
const auto byExpenseTotal = [](const ExpenseByCategoryRow& r) { return r.total; };
const auto byCategoryRevenue = [](const CategorySalesRow& r) { return r.revenue; };
const auto byMovementCount = [](const MovementTypeRow& r) { return r.count; };

// An empty optional is less than any value, so a null name comes first among equal totals, as in
// the oracle's own sort.
bool expenseLess(const ExpenseByCategoryRow& a, const ExpenseByCategoryRow& b)
{
    return a.total != b.total ? a.total > b.total : a.categoryName < b.categoryName;
}

bool categoryLess(const CategorySalesRow& a, const CategorySalesRow& b)
{
    return a.revenue != b.revenue ? a.revenue > b.revenue : a.categoryName < b.categoryName;
}

// Every operation over a generated shop equals the same figure worked out row by row.
TEST_F(ReportsRepositoryTest, EveryFigureEqualsThePlainLoopsOverTheRows)
{
    const QDate last(2024, 4, 12);
    const ReportsHistory h = generateShop(last, 20241217);
    writeShop(h);
    // Runs from 2 February to 22 April 2024, past the last day on purpose, to take in the shop's
    // whole history.
    const QDateTime all0 = dayStart(last.addDays(-70));
    const QDateTime all1 = dayEnd(last.addDays(10));
    // These three checks guard the data and not the repository: without several cashiers, returns
    // and movement types, the comparisons below could pass while proving little.
    ASSERT_GE(ro::cashiers(h, all0, all1).size(), 4) << "every cashier sold something";
    ASSERT_FALSE(h.shop.returns.isEmpty());
    ASSERT_GE(ro::movementsByType(h, all0, all1).size(), 8);

    // The ranges 31 March and 1 April meet at a month's end, so a row put on the wrong side of
    // midnight shows up in one of them. January 2023 stands for a period before the shop has any
    // rows.
    const struct {
        const char* name;
        QDateTime from;
        QDateTime to;
    } ranges[] = {
        {"last day", dayStart(last), dayEnd(last)},
        {"last seven days", dayStart(last.addDays(-6)), dayEnd(last)},
        {"this month", dayStart(QDate(2024, 4, 1)), dayEnd(last)},
        {"previous month", dayStart(QDate(2024, 3, 1)), dayEnd(QDate(2024, 3, 31))},
        {"the month's last day", dayStart(QDate(2024, 3, 31)), dayEnd(QDate(2024, 3, 31))},
        {"the next month's first day", dayStart(QDate(2024, 4, 1)), dayEnd(QDate(2024, 4, 1))},
        {"everything", all0, all1},
        {"nothing yet", dayStart(QDate(2023, 1, 1)), dayEnd(QDate(2023, 1, 31))},
    };
    // Two neighbouring pages of 3 show that the cut neither skips nor repeats a row, and the page
    // of 50 takes in more of the list at once.
    const std::pair<int, int> pages[] = {{1, 3}, {2, 3}, {1, 50}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        const QDateTime from = r.from;
        const QDateTime to = r.to;
        // False asks for the lists by balance, true for those by volume, and both sides take the
        // flag in the same sense.
        for (const bool flag : {false, true}) {
            const QList<SupplierReportRow> suppliers = ro::suppliers(h, flag, from, to);
            const QList<CustomerReportRow> customers = ro::customers(h, flag, from, to);
            for (const auto& [pageNumber, pageSize] : pages) {
                // Plain copies for the lambdas below, since C++17 does not let a lambda capture a
                // structured binding.
                const int page = pageNumber;
                const int size = pageSize;
                expectPage(onDb([=](Connection& c) {
                    return ReportsRepository::suppliersPage(c, flag, from, to, page, size);
                }),
                    suppliers, page, size);
                expectPage(onDb([=](Connection& c) {
                    return ReportsRepository::customersPage(c, flag, from, to, page, size);
                }),
                    customers, page, size);
            }
        }
        for (const ReportBucket bucket : {ReportBucket::hour, ReportBucket::day, ReportBucket::month}) {
            SCOPED_TRACE(static_cast<int>(bucket));
            // The key list depends on the bucket as well as on the range, so it is made anew for
            // each bucket.
            const QStringList keys = keysOf(oracle::series(h.shop, from, to, bucket));
            EXPECT_EQ(onDb([=](Connection& c) {
                return ReportsRepository::expenseTrend(c, bucket, from, to, keys);
            }),
                ro::expenseTrend(h, bucket, from, to, keys));
            EXPECT_EQ(salesTrend(bucket, from, to, keys), ro::salesTrend(h, bucket, from, to, keys));
        }
        // The repository promises an order by amount for these three lists but leaves ties free,
        // so an exact comparison of lists could fail on correct rows.
        expectSameRowsByAmount(
            expensesByCategory(from, to), ro::expensesByCategory(h, from, to), byExpenseTotal, expenseLess);
        expectSameRowsByAmount(
            revenueByCategory(from, to), ro::revenueByCategory(h, from, to), byCategoryRevenue, categoryLess);
        expectSameRowsByAmount(
            movementsByType(from, to), ro::movementsByType(h, from, to), byMovementCount, movementLess);
        const QList<CashierSalesRow> cashierRows = ro::cashiers(h, from, to);
        // Cashiers have a fixed order through ties, so their pages are compared exactly. Pages of
        // 2 cut through the list of at least four sellers found over the whole history.
        for (const auto& [page, size] : {std::pair{1, 2}, std::pair{2, 2}, std::pair{1, 50}}) {
            expectPage(cashiers(from, to, page, size), cashierRows, page, size);
        }
    }

    // The balances, the stock summary, the valuation and the dead stock do not depend on a date
    // range, so they are checked once, outside the loop.
    EXPECT_EQ(onDb([](Connection& c) { return ReportsRepository::totalOwedToSuppliers(c); }),
        ro::owedToSuppliers(h));
    EXPECT_EQ(
        onDb([](Connection& c) { return ReportsRepository::totalCustomerDebt(c); }), ro::customerDebt(h));
    EXPECT_EQ(summary(), ro::stockSummary(h));
    // The last search is a whole barcode taken from the generated items, so the ninth item must
    // have one: reading an empty optional is undefined.
    for (const QString& search : {QString(), u"s"_s, u"Shirt"_s, u"ar"_s, *h.items.at(8).barcode}) {
        SCOPED_TRACE(search.toStdString());
        const QList<StockValuationRow> rows = ro::valuation(h, search);
        for (const auto& [page, size] : pages) {
            expectPage(valuation(search, page, size), rows, page, size);
        }
    }
    // With 0 days the cut-off is the start of the last day, and with 30 and 60 days it moves back,
    // so fewer items count as unsold.
    for (const int days : {0, 30, 60}) {
        const QDateTime cutoff = dayStart(last.addDays(-days));
        const QList<DeadStockRow> rows = ro::deadStock(h, cutoff);
        for (const auto& [page, size] : pages) {
            expectPage(deadStock(cutoff, page, size), rows, page, size);
        }
    }
}

// A range with nothing in it: zeros on every key, empty lists, the balances as they are.
TEST_F(ReportsRepositoryTest, AnEmptyRangeGivesZerosAndEmptyLists)
{
    const ReportsHistory h = generateShop(QDate(2024, 4, 12), 5);
    writeShop(h);
    // February and March 2023 lie a year before the generated shop, while suppliers and customers
    // still carry their balances.
    const QDateTime from = dayStart(QDate(2023, 2, 1));
    const QDateTime to = dayEnd(QDate(2023, 3, 31));
    const QStringList months{u"2023-02"_s, u"2023-03"_s};
    // The report must return a point for each month asked for, even though the database gives no
    // row for either.
    EXPECT_EQ(salesTrend(ReportBucket::month, from, to, months),
        (QList<ProfitTrendPoint>{{u"2023-02"_s, 0, 0, 0}, {u"2023-03"_s, 0, 0, 0}}));
    EXPECT_EQ(onDb([=](Connection& c) {
        return ReportsRepository::expenseTrend(c, ReportBucket::month, from, to, months);
    }),
        (QList<ExpenseTrendPoint>{{u"2023-02"_s, 0}, {u"2023-03"_s, 0}}));
    EXPECT_TRUE(expensesByCategory(from, to).isEmpty());
    EXPECT_TRUE(movementsByType(from, to).isEmpty());
    EXPECT_TRUE(revenueByCategory(from, to).isEmpty());
    // Page 3 of an empty list stays page 3 in the answer. The number is not pulled back to the
    // last page that has rows.
    const PagedResult<CashierSalesRow> none = cashiers(from, to, 3, 20);
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_EQ(none.page, 3);
    EXPECT_EQ(none.pageSize, 20);

    const PagedResult<SupplierReportRow> volume = suppliers(true, from, to);
    // An empty range does not shorten this list: the active suppliers are still there, each with a
    // volume of 0.
    EXPECT_EQ(volume.total, ro::suppliers(h, true, from, to).size());
    for (const SupplierReportRow& row : volume.items) {
        EXPECT_EQ(row.purchaseTotal, 0);
        EXPECT_EQ(row.purchaseCount, 0);
    }
    // Makes sure that the next comparison is not merely 0 against 0.
    EXPECT_GT(ro::owedToSuppliers(h), 0);
    EXPECT_EQ(onDb([](Connection& c) { return ReportsRepository::totalOwedToSuppliers(c); }),
        ro::owedToSuppliers(h));
    EXPECT_EQ(
        onDb([](Connection& c) { return ReportsRepository::totalCustomerDebt(c); }), ro::customerDebt(h));
}

// A return made today for a sale of last week lowers today's bucket (below zero), its
// category's revenue and the selling cashier's profit, never the cashier's count or revenue;
// a category with only refunds today has no row.
TEST_F(ReportsRepositoryTest, AReturnCountsOnItsOwnDayAgainstTheSellingCashier)
{
    const QDate today(2024, 5, 20);
    const QString drinks = addCategory(u"Drinks"_s);
    const QString food = addCategory(u"Food"_s);
    FixtureItem item;
    item.productName = u"Tea"_s;
    item.categoryId = drinks;
    item.cost = 300;
    item.price = 1000;
    const QString tea = addItem(item);
    // The item is reused, so Soup keeps Tea's cost and price. That does not affect the figures,
    // because each sold line below carries its own price and cost.
    item.productName = u"Soup"_s;
    item.categoryId = food;
    const QString soup = addItem(item);
    const QString cara = addCashier(u"cara"_s, u"Cara Diaz"_s);
    // No display name is given, so the report is expected to show the login name "dan".
    const QString dan = addCashier(u"dan"_s, QString());

    ShopHistory h;
    // Sells 4 x 1000 + 2 x 500 = 5000 at a cost of 4 x 300 + 2 x 100 = 1400, a week before the
    // refund.
    h.sales << sale(localAt(today.addDays(-7), QTime(10, 0)), u"partially_returned"_s,
        {line(tea, 4, 1000, 300), line(soup, 2, 500, 100)});
    h.sales[0].userId = cara;
    h.sales << sale(localAt(today, QTime(9, 0)), u"completed"_s, {line(tea, 1, 1000, 300)});
    h.sales[1].userId = cara;
    h.sales << sale(localAt(today, QTime(9, 30)), u"completed"_s, {line(tea, 1, 400, 300)});
    h.sales[2].userId = dan;
    // A held sale must stay out of every figure. If it counted, it would add 9000 to today's
    // revenue.
    h.sales << sale(localAt(today, QTime(9, 45)), u"held"_s, {line(tea, 9, 1000, 300)});
    // Each pair is a line of the sale and a quantity: 3 of the 4 teas and both soups, 3000 + 1000
    // in money.
    h.returns << refund(h.sales[0], localAt(today, QTime(11, 0)), u"cash"_s, {{0, 3}, {1, 2}});
    write(h);
    const QString ghost = addCashier(u"ghost"_s, u"Gone"_s);
    ShopHistory lost;
    // Sold for 50 at a cost of 100, which gives a negative profit. The sale is written while its
    // user exists, and the user is dropped afterwards, so the report meets a sale whose seller has
    // no name left.
    lost.sales << sale(localAt(today, QTime(12, 0)), u"completed"_s, {line(tea, 1, 50, 100)});
    lost.sales[0].userId = ghost;
    write(lost);
    dropUser(ghost);

    const QDateTime from = dayStart(today);
    const QDateTime to = dayEnd(today);
    const QString key = today.toString(u"yyyy-MM-dd"_s);
    // Sold 1000 + 400 + 50 at a cost of 300 + 300 + 100; refunded 3000 + 1000 at 900 + 200.
    EXPECT_EQ(salesTrend(ReportBucket::day, from, to, {key}),
        (QList<ProfitTrendPoint>{{key, 1450 - 4000, 700 - 1100, 0}}));
    // Food was only refunded today and so has no row. Drinks shows 1450 - 3000 = -1550, because a
    // category that did sell may fall below zero.
    EXPECT_EQ(revenueByCategory(from, to), (QList<CategorySalesRow>{{u"Drinks"_s, 1450 - 3000}}));
    const PagedResult<CashierSalesRow> rows = cashiers(from, to);
    EXPECT_EQ(rows.total, 3);
    // Cara's own sale earns 1000 - 300 = 700, and the refund takes back 2100 on tea and 800 on
    // soup, which leaves -2200. Her count and revenue stay at today's one sale of 1000, and the
    // rows run by revenue: 1000, 400, 50.
    EXPECT_EQ(rows.items,
        (QList<CashierSalesRow>{{u"Cara Diaz"_s, 1, 1000, 700 - (3000 - 900) - (1000 - 200)},
            {u"dan"_s, 1, 400, 100}, {std::nullopt, 1, 50, -50}}));

    // The week before keeps its sale as made.
    const QString before = today.addDays(-7).toString(u"yyyy-MM-dd"_s);
    // The refund does not reach back into the day of the sale, so that day still shows the full
    // 5000 and 1400.
    EXPECT_EQ(salesTrend(ReportBucket::day, dayStart(today.addDays(-7)), dayEnd(today.addDays(-7)), {before}),
        (QList<ProfitTrendPoint>{{before, 5000, 1400, 0}}));
}

// Balances leave out 0 and below and inactive suppliers; volume lists every active supplier,
// those without received purchases in the range last by name.
TEST_F(ReportsRepositoryTest, SupplierAndCustomerSegments)
{
    const QDate today(2024, 5, 20);
    const QDateTime from = dayStart(today);
    const QDateTime to = dayEnd(today);
    // The fields are id, name, phone, balance, limit and active. The id is left empty and the call
    // returns the one to use.
    const QString zed = addSupplier({{}, u"Zed"_s, u"1"_s, 700, 0, true});
    addSupplier({{}, u"Mill"_s, std::nullopt, 0, 0, true});
    addSupplier({{}, u"Brook"_s, u"2"_s, -50, 0, true});
    const QString ash = addSupplier({{}, u"Ash"_s, u"3"_s, 200, 0, true});
    const QString gone = addSupplier({{}, u"Gone"_s, u"4"_s, 900, 0, false});
    addPurchase({{}, zed, u"received"_s, 1000, localAt(today, QTime(9, 0))});
    addPurchase({{}, zed, u"cancelled"_s, 5000, localAt(today, QTime(9, 0))});
    // One minute before today and, in the next purchase, one second after it: both must fall
    // outside the range, which leaves Ash with a volume of 0.
    addPurchase({{}, ash, u"received"_s, 3000, localAt(today.addDays(-1), QTime(23, 59))});
    addPurchase({{}, ash, u"received"_s, 400, localAt(today.addDays(1), QTime(0, 0, 1))});
    // An inactive supplier stays out of both lists, however large its balance or volume. The
    // purchase after this one has no supplier and must not turn up in any row.
    addPurchase({{}, gone, u"received"_s, 9000, localAt(today, QTime(9, 0))});
    addPurchase({{}, std::nullopt, u"received"_s, 8000, localAt(today, QTime(9, 0))});

    const PagedResult<SupplierReportRow> owed = suppliers(false, from, to);
    EXPECT_EQ(owed.total, 2);
    // The list by balance still fills in the volume of the range: 1000 in one purchase for Zed, as
    // the cancelled 5000 does not count, and zeros for Ash.
    EXPECT_EQ(owed.items,
        (QList<SupplierReportRow>{{u"Zed"_s, u"1"_s, 700, 1000, 1}, {u"Ash"_s, u"3"_s, 200, 0, 0}}));
    const PagedResult<SupplierReportRow> volume = suppliers(true, from, to);
    EXPECT_EQ(volume.total, 4);
    // Zed leads with 1000. The other three tie at 0 and follow by name, so Brook with a balance of
    // -50 stands before Mill with 0.
    EXPECT_EQ(volume.items,
        (QList<SupplierReportRow>{{u"Zed"_s, u"1"_s, 700, 1000, 1}, {u"Ash"_s, u"3"_s, 200, 0, 0},
            {u"Brook"_s, u"2"_s, -50, 0, 0}, {u"Mill"_s, std::nullopt, 0, 0, 0}}));
    // 700 + 200. Brook's -50 does not lower the sum and the inactive supplier's 900 does not raise
    // it.
    EXPECT_EQ(onDb([](Connection& c) { return ReportsRepository::totalOwedToSuppliers(c); }), 900);

    const QString debtor = addCustomer({{}, u"Debtor"_s, u"9"_s, 300, 1000, true});
    addCustomer({{}, u"Even"_s, std::nullopt, 0, 0, true});
    addCustomer({{}, u"Ahead"_s, std::nullopt, -20, 0, true});
    addCustomer({{}, u"Away"_s, std::nullopt, 5000, 0, false});
    const QString id = addItem({.productName = u"Tea"_s, .cost = 10, .price = 20});
    ShopHistory h;
    // Four sales of 250 that differ in status alone. Completed and returned ones count, cancelled
    // and held ones do not, which gives the 500 in 2 sales below.
    for (const QString& status : {u"completed"_s, u"returned"_s, u"cancelled"_s, u"held"_s}) {
        h.sales << sale(localAt(today, QTime(10, 0)), status, {line(id, 1, 250, 10)});
        h.sales.last().customerId = debtor;
    }
    write(h);
    const PagedResult<CustomerReportRow> debt
        = onDb([=](Connection& c) { return ReportsRepository::customersPage(c, false, from, to, 1, 50); });
    EXPECT_EQ(debt.total, 1);
    EXPECT_EQ(debt.items, (QList<CustomerReportRow>{{u"Debtor"_s, u"9"_s, 300, 1000, 500, 2}}));
    const PagedResult<CustomerReportRow> top
        = onDb([=](Connection& c) { return ReportsRepository::customersPage(c, true, from, to, 1, 50); });
    // The list by purchases takes in every active customer: Debtor with 500, then Ahead and Even,
    // both at 0, by name. Away is inactive and is missing despite the largest balance.
    EXPECT_EQ(top.total, 3);
    EXPECT_EQ(top.items,
        (QList<CustomerReportRow>{{u"Debtor"_s, u"9"_s, 300, 1000, 500, 2},
            {u"Ahead"_s, std::nullopt, -20, 0, 0, 0}, {u"Even"_s, std::nullopt, 0, 0, 0, 0}}));
    // Debtor's 300 alone, since Ahead's -20 is no debt and Away is inactive.
    EXPECT_EQ(onDb([](Connection& c) { return ReportsRepository::totalCustomerDebt(c); }), 300);
}

TEST_F(ReportsRepositoryTest, ValuationSearchIsLiteralAndBarcodesMatchWhole)
{
    // Once the product has variants, it is listed through them and has no row of its own, as the
    // expected names show.
    const QString shirt = addItem({.productName = u"Shirt"_s, .cost = 1, .price = 2});
    // With a stock of 1 each, the costs 5, 4, 3, 2 and 1 fix the order of the rows, so the names
    // can be compared as lists.
    addItemVariant(shirt, {.variantName = u"Size_M"_s, .barcode = u"7001"_s, .stock = 1, .cost = 5});
    addItemVariant(shirt, {.variantName = u"Plain"_s, .barcode = u"7002"_s, .stock = 1, .cost = 4});
    addItem({.productName = u"100% Cotton"_s, .stock = 1, .cost = 3});
    addItem({.productName = u"Apple juice"_s, .barcode = u"4001"_s, .stock = 1, .cost = 2});
    addItem({.productName = u"Sizes"_s, .stock = 1, .cost = 1});
    // At 9 it would head the list if inactive items were let in, and it would also answer the
    // search "app".
    addItem({.productName = u"Apple pie"_s, .stock = 1, .cost = 9, .active = false});

    // In a LIKE pattern "%" and "_" stand for any text and any character, so they must be escaped.
    // Unescaped, "%" would list everything and "size_" would also find "Sizes". "juice" finds
    // nothing because product names match from their start, and "400" finds nothing because it is
    // just part of a barcode.
    const std::pair<QString, QStringList> cases[] = {
        {u""_s, {u"Shirt/Size_M"_s, u"Shirt/Plain"_s, u"100% Cotton"_s, u"Apple juice"_s, u"Sizes"_s}},
        {u"   "_s, {u"Shirt/Size_M"_s, u"Shirt/Plain"_s, u"100% Cotton"_s, u"Apple juice"_s, u"Sizes"_s}},
        {u"app"_s, {u"Apple juice"_s}},
        {u"juice"_s, {}},
        {u"%"_s, {}},
        {u"100%"_s, {u"100% Cotton"_s}},
        {u"_"_s, {u"Shirt/Size_M"_s}},
        {u"size_"_s, {u"Shirt/Size_M"_s}},
        {u"Size"_s, {u"Shirt/Size_M"_s, u"Sizes"_s}},
        {u" 4001 "_s, {u"Apple juice"_s}},
        {u"400"_s, {}},
        {u"7002"_s, {u"Shirt/Plain"_s}},
    };
    for (const auto& [search, expected] : cases) {
        const PagedResult<StockValuationRow> page = valuation(search);
        QStringList names;
        for (const StockValuationRow& row : page.items) {
            names << row.productName + (row.variantName ? u'/' + *row.variantName : QString());
        }
        EXPECT_EQ(names, expected) << "search \"" << search.toStdString() << '"';
        // The total comes from a count of its own in the page result, so it must follow the same
        // search as the rows.
        EXPECT_EQ(page.total, expected.size()) << "search \"" << search.toStdString() << '"';
    }
}

// In dead stock: items in stock never sold (without a date) or last sold before the cut-off;
// never an item at or below zero, an inactive one, or one sold since. A variant goes by its own
// sales.
TEST_F(ReportsRepositoryTest, DeadStockIsWhatHasNotSoldSinceTheCutOff)
{
    // Fixes the present at noon UTC on 30 June 2024. The cut-off 60 days earlier is 1 May, so a
    // sale 61 days ago falls on 30 April, one day before it.
    ScopedFakeClock clock(QDateTime(QDate(2024, 6, 30), QTime(12, 0), Qt::UTC));
    const QDateTime now = clock->now();
    const QDateTime cutoff = now.addDays(-60);
    struct Case {
        const char16_t* name;
        double stock;
        // Empty means that no sale is written for the item at all, which differs from a sale long
        // ago.
        std::optional<int> soldDaysAgo;
        bool active;
        bool listed;
    };
    // Each unlisted item breaks one rule: sold too recently, nothing in stock, stock below zero
    // despite an old sale, or inactive.
    const Case cases[] = {
        {u"Never sold", 3, std::nullopt, true, true},
        {u"Sold 61 days ago", 2, 61, true, true},
        {u"Sold yesterday", 2, 1, true, false},
        {u"Empty", 0, std::nullopt, true, false},
        {u"Owed", -1, 90, true, false},
        {u"Inactive", 5, std::nullopt, false, false},
    };
    QStringList expected;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        const QString id = addItem({.productName = name, .stock = c.stock, .cost = 100, .active = c.active});
        if (c.soldDaysAgo) {
            addMovement({id, std::nullopt, u"sale"_s, -1, now.addDays(-*c.soldDaysAgo)});
        }
        // Every item also received stock yesterday. If any movement counted as a sale, none of
        // these items would be listed.
        addMovement({id, std::nullopt, u"in"_s, 1, now.addDays(-1)});
        if (c.listed) {
            expected << name;
        }
    }
    const QString shirt = addItem({.productName = u"Shirt"_s});
    const QString small = addItemVariant(shirt, {.variantName = u"Small"_s, .stock = 1, .cost = 100});
    addItemVariant(shirt, {.variantName = u"Large"_s, .stock = 1, .cost = 100});
    // The movement names both the product and the Small variant. Large shares the product but has
    // no sale of its own, so it must still be listed.
    addMovement({shirt, small, u"sale"_s, -1, now.addDays(-2)});
    expected << u"Shirt/Large"_s;

    const PagedResult<DeadStockRow> page = deadStock(cutoff);
    QStringList names;
    for (const DeadStockRow& row : page.items) {
        names << row.productName + (row.variantName ? u'/' + *row.variantName : QString());
    }
    // Both lists are sorted because this test is about which items are listed, not about their
    // order.
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected);
    for (const DeadStockRow& row : page.items) {
        // Of the listed items a single one was ever sold. The others must have no date, rather
        // than the date of their incoming stock.
        EXPECT_EQ(row.lastSold.has_value(), row.productName == u"Sold 61 days ago")
            << row.productName.toStdString();
    }
    const auto sold = std::find_if(page.items.begin(), page.items.end(),
        [](const DeadStockRow& r) { return r.productName == u"Sold 61 days ago"; });
    // Must stop the test if the row is missing, since the next line reads through the iterator.
    ASSERT_NE(sold, page.items.end());
    EXPECT_EQ(sold->lastSold, now.addDays(-61));
}

// Each line's and each item's cost is brought to whole minor units, half away from zero, before
// it is added up.
TEST_F(ReportsRepositoryTest, CostsAreRoundedPerLineAndPerItem)
{
    QDate day(2024, 5, 20);
    struct Case {
        double qty;
        qint64 cost;
        qint64 value;
    };
    // 2.5 x 101 = 252.5 becomes 253, 0.5 x 1 becomes 1 and 1.5 x 3 = 4.5 becomes 5. Rounding half
    // to even would give 252, 0 and 4, so these cases tell the two apart. 0.25 x 3 = 0.75 and 3 x
    // 7 = 21 are the plain ones.
    const Case cases[] = {{2.5, 101, 253}, {0.5, 1, 1}, {1.5, 3, 5}, {0.25, 3, 1}, {3, 7, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qty);
        // Items from earlier cases stay in the database, so the test looks at the change of the
        // sum and not at the sum itself.
        const qint64 before = summary().costValue;
        const QString id = addItem({.productName = u"Item"_s, .stock = c.qty, .cost = c.cost});
        EXPECT_EQ(summary().costValue - before, c.value);
        // Read before the sale is written, so the new item has never been sold and belongs to the
        // dead stock at any cut-off.
        const PagedResult<DeadStockRow> dead = deadStock(localAt(day, QTime(12, 0)));
        // The list may also hold items of earlier cases, so the row is found by its quantity and
        // value.
        EXPECT_TRUE(std::any_of(dead.items.begin(), dead.items.end(),
            [&](const DeadStockRow& r) { return r.stockQty == c.qty && r.costValue == c.value; }));

        ShopHistory h;
        h.sales << sale(localAt(day, QTime(10, 0)), u"completed"_s, {line(id, c.qty, 1000, c.cost)});
        write(h);
        const QString key = day.toString(u"yyyy-MM-dd"_s);
        const qint64 revenue = h.sales[0].total;
        const QList<ProfitTrendPoint> trend
            = salesTrend(ReportBucket::day, dayStart(day), dayEnd(day), {key});
        // The same product of quantity and cost must round alike as a cost of goods, where the
        // quantity is sold and not in stock.
        EXPECT_EQ(trend, (QList<ProfitTrendPoint>{{key, revenue, c.value, 0}}));
        // The next case sells on a day of its own.
        day = day.addDays(1);
    }
    const qint64 before = summary().costValue;
    addItem({.productName = u"Owed"_s, .stock = -2.5, .cost = 101});
    // -2.5 x 101 = -252.5 goes to -253, away from zero. Rounding halves upwards would give -252.
    EXPECT_EQ(summary().costValue - before, -253);
}

// Hour buckets fold the days: 10:15 on two days is one key "10".
TEST_F(ReportsRepositoryTest, HourBucketsFoldTheDays)
{
    const QDate day(2024, 5, 20);
    const QString id = addItem({.productName = u"Tea"_s, .cost = 100});
    ShopHistory h;
    // The two sales give 1 x 1000 + 2 x 1000 = 3000 at a cost of 100 + 200 = 300, all under "10".
    h.sales << sale(localAt(day, QTime(10, 15)), u"completed"_s, {line(id, 1, 1000, 100)});
    h.sales << sale(localAt(day.addDays(1), QTime(10, 15)), u"completed"_s, {line(id, 2, 1000, 100)});
    h.expenses << FixtureExpense{300, localAt(day, QTime(10, 15)), true, {}};
    // 10:59 still belongs to hour 10, so the expenses add up to 300 + 40 = 340.
    h.expenses << FixtureExpense{40, localAt(day.addDays(1), QTime(10, 59)), true, {}};
    write(h);
    // The hours on either side are asked for as well, to show that nothing spills over and that
    // empty hours give zeros.
    const QStringList keys{u"09"_s, u"10"_s, u"11"_s};
    const QDateTime from = dayStart(day);
    const QDateTime to = dayEnd(day.addDays(1));
    EXPECT_EQ(salesTrend(ReportBucket::hour, from, to, keys),
        (QList<ProfitTrendPoint>{{u"09"_s, 0, 0, 0}, {u"10"_s, 3000, 300, 340}, {u"11"_s, 0, 0, 0}}));
    EXPECT_EQ(onDb([=](Connection& c) {
        return ReportsRepository::expenseTrend(c, ReportBucket::hour, from, to, keys);
    }),
        (QList<ExpenseTrendPoint>{{u"09"_s, 0}, {u"10"_s, 340}, {u"11"_s, 0}}));
}

TEST_F(ReportsRepositoryTest, StockSummaryCountsProductsOnceAndNegativeStockLowersIt)
{
    addItem({.productName = u"Plain"_s, .stock = 4, .cost = 10, .price = 15});
    addItem({.productName = u"Owed"_s, .stock = -1, .cost = 10, .price = 15});
    addItem({.productName = u"Dropped"_s, .stock = 100, .cost = 10, .price = 15, .active = false});
    const QString shirt = addItem({.productName = u"Shirt"_s});
    addItemVariant(shirt, {.variantName = u"S"_s, .stock = 2, .cost = 20, .price = 30});
    addItemVariant(shirt, {.variantName = u"M"_s, .stock = 0.5, .cost = 20, .price = 30});
    // An inactive variant of an active product: its 7 units must not count, while the product
    // counts through S and M.
    addItemVariant(shirt, {.variantName = u"L"_s, .stock = 7, .cost = 20, .price = 30, .active = false});
    // Its one variant is inactive, so Mug adds neither stock nor a product.
    const QString mug = addItem({.productName = u"Mug"_s});
    addItemVariant(mug, {.variantName = u"Blue"_s, .stock = 1, .cost = 5, .price = 8, .active = false});
    // The three products are Plain, Owed and Shirt. Units are 5.5, the cost value is 80 and the
    // retail value 120, where Owed's one missing unit takes away 10 and 15.
    EXPECT_EQ(summary(), (ReportStockSummary{3, 4 - 1 + 2 + 0.5, 40 - 10 + 40 + 10, 60 - 15 + 60 + 15}));
}

// The paged lists keep the page at 1 or more and its size within 1..200; a page past the end is
// empty with the true total.
TEST_F(ReportsRepositoryTest, PagesKeepTheirLimits)
{
    const QDate day(2024, 5, 20);
    const QString id = addItem({.productName = u"Tea"_s, .cost = 1});
    ShopHistory h;
    // 205 is just above the largest page of 200, so a second page at that size holds 5 rows.
    for (int i = 0; i < 205; ++i) {
        // Names and balances are the same throughout, so the limits are tested on lists made up of
        // ties.
        addSupplier({{}, u"Supplier"_s, QString::number(i), 10, 0, true});
        addCustomer({{}, u"Customer"_s, QString::number(i), 10, 0, true});
        addItem({.productName = u"Box"_s, .stock = 1, .unit = QString::number(i), .cost = 1});
        h.sales << sale(localAt(day, QTime(10, 0)), u"completed"_s, {line(id, 1, 100, 1)});
        // Each sale gets a cashier of its own, so the cashier report also has 205 rows.
        h.sales.last().userId = addCashier(u"c"_s + QString::number(i), u"Cashier"_s);
    }
    write(h);
    const QDateTime from = dayStart(day);
    const QDateTime to = dayEnd(day);
    struct Case {
        int page;
        int size;
        int keptPage;
        int keptSize;
        qsizetype rows;
    };
    // A size of 0 or -7 becomes 1 and one of 500 becomes 200. Page 5 of 50 starts at row 200 and
    // has 5 rows left, and page 6 starts beyond the end.
    const Case cases[] = {
        {1, 50, 1, 50, 50},
        {0, 50, 1, 50, 50},
        {-3, 10, 1, 10, 10},
        {1, 0, 1, 1, 1},
        {1, -7, 1, 1, 1},
        {1, 500, 1, 200, 200},
        {2, 200, 2, 200, 5},
        {5, 50, 5, 50, 5},
        {6, 50, 6, 50, 0},
        {1000, 200, 1000, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " size " << c.size);
        const int page = c.page;
        const int size = c.size;
        // Takes any page type, since the five lists have different rows but must all answer with
        // the same page, size, row count and total.
        auto check = [&](const auto& result, int total) {
            EXPECT_EQ(result.page, c.keptPage);
            EXPECT_EQ(result.pageSize, c.keptSize);
            EXPECT_EQ(result.items.size(), c.rows);
            EXPECT_EQ(result.total, total);
        };
        const int all = 205;
        check(onDb([=](Connection& db) {
            return ReportsRepository::suppliersPage(db, true, from, to, page, size);
        }),
            all);
        check(onDb([=](Connection& db) {
            return ReportsRepository::customersPage(db, false, from, to, page, size);
        }),
            all);
        // The product sold and its 205 boxes.
        const auto items = valuation(QString(), page, size);
        EXPECT_EQ(items.total, all + 1);
        // The search leaves out Tea and brings the list to the same 205 rows as the others.
        check(valuation(u"Box"_s, page, size), all);
        // The boxes were never sold, so each of them counts as dead stock whatever the cut-off.
        check(deadStock(localAt(day, QTime(0, 0)), page, size), all);
        check(cashiers(from, to, page, size), all);
    }
}

// Equal sort values still cut one order: 50-row and 200-row pages give the same sequence, each
// row once, whatever order the rows are stored in.
TEST_F(ReportsRepositoryTest, PagesOfAnySizeCutOneOrderThroughTies)
{
    const QDate day(2024, 5, 20);
    // Without stock, Tea appears in the valuation but not in the dead stock, which explains the
    // two different counts expected below.
    const QString tea = addItem({.productName = u"Tea"_s, .stock = 0, .cost = 1});
    ShopHistory h;
    // More than one page at either size: six pages of 50 or two of 200, so both readings cut
    // through the ties.
    const int rows = 260;
    for (int i = 0; i < rows; ++i) {
        // Leaves two groups of 130 suppliers, Acme at 100 and Best at 200, equal in name and
        // balance within each group. The tag in the phone field tells the rows apart in the result
        // but takes no part in the order.
        const QString name = i % 2 == 0 ? u"Acme"_s : u"Best"_s;
        const QString tag = QString::number(i);
        addSupplier({{}, name, tag, 100 * (1 + i % 2), 0, true});
        addCustomer({{}, name, tag, 100 * (1 + i % 2), 0, true});
        // Boxes and shirt variants are all worth 5 x 10 = 50, so value does not separate any of
        // them.
        addItem({.productName = u"Box"_s, .stock = 5, .unit = tag, .cost = 10});
        // A variant row shows its product's unit.
        const QString shirt = addItem({.productName = u"Shirt"_s, .unit = tag});
        addItemVariant(shirt, {.variantName = u"One"_s, .stock = 5, .cost = 10});
        h.sales << sale(localAt(day, QTime(10, 0)), u"completed"_s, {line(tea, 1, 100, 1)});
        h.sales.last().userId = addCashier(u"c"_s + tag, u"Cashier "_s + tag);
    }
    write(h);
    const QDateTime from = dayStart(day);
    const QDateTime to = dayEnd(day);

    // Reads page after page until the total is reached. An empty page also ends the loop, in case
    // the total is larger than the rows delivered, and the limit of 1000 pages bounds it in any
    // case.
    auto readAll = [](auto fetch, int size) {
        decltype(fetch(1, 1).items) all;
        for (int page = 1; page <= 1000; ++page) {
            const auto result = fetch(page, size);
            all += result.items;
            if (result.items.isEmpty() || all.size() >= result.total) {
                break;
            }
        }
        return all;
    };
    // SQLite happens to hand equal rows out in the order it stores them; between the two
    // readings the stored order is turned round, as a VACUUM may renumber rows.
    auto turnStoredOrderRound = [this] {
        onDb([](Connection& c) {
            for (const QString& table : {u"suppliers"_s, u"customers"_s, u"products"_s, u"product_variants"_s,
                     u"sales"_s, u"users"_s}) {
                // Rowids 1, 2, 3 become -1, -2, -3, so the row stored last is now read first. The
                // signs all change together, so no new number meets an old one, and a second call
                // restores the first order.
                c.execute(u"UPDATE "_s + table + u" SET rowid = -rowid"_s);
            }
        });
    };
    auto expectOneOrder = [&](const char* list, auto fetch, auto tagOf, qsizetype count) {
        SCOPED_TRACE(list);
        // The stored order must change between the two readings: a query that leaned on it would
        // otherwise give the same sequence twice and pass.
        const auto small = readAll(fetch, 50);
        turnStoredOrderRound();
        const auto large = readAll(fetch, 200);
        // Equal sequences alone are not enough, since both readings could repeat one row and lose
        // another. The count of distinct tags below rules that out.
        EXPECT_EQ(small, large);
        QSet<QString> tags;
        for (const auto& row : small) {
            tags.insert(tagOf(row));
        }
        EXPECT_EQ(small.size(), count);
        EXPECT_EQ(tags.size(), count);
    };
    // No purchases are written and no sale names a customer, so with the flag on all volumes are 0
    // and the names and ids decide the order.
    for (const bool flag : {false, true}) {
        expectOneOrder(
            "suppliers",
            [=, this](int page, int size) {
                return onDb([=](Connection& c) {
                    return ReportsRepository::suppliersPage(c, flag, from, to, page, size);
                });
            },
            [](const SupplierReportRow& r) { return *r.phone; }, rows);
        expectOneOrder(
            "customers",
            [=, this](int page, int size) {
                return onDb([=](Connection& c) {
                    return ReportsRepository::customersPage(c, flag, from, to, page, size);
                });
            },
            [](const CustomerReportRow& r) { return *r.phone; }, rows);
    }
    // A box and a shirt variant made in the same round share a unit, so the variant name is added
    // to tell them apart. The count is 260 boxes, 260 variants and Tea.
    expectOneOrder(
        "valuation", [this](int page, int size) { return valuation(QString(), page, size); },
        [](const StockValuationRow& r) { return r.unit + r.variantName.value_or(QString()); }, 2 * rows + 1);
    // The cut-off is the start of the day. No box or variant was sold, so all 520 are listed, and
    // Tea has nothing in stock.
    expectOneOrder(
        "dead stock",
        [=, this](int page, int size) { return deadStock(localAt(day, QTime(0, 0)), page, size); },
        [](const DeadStockRow& r) { return r.unit + r.variantName.value_or(QString()); }, 2 * rows);
    // Every cashier sold for 100, so all 260 rows tie on revenue, and the names made from the tags
    // identify them.
    expectOneOrder(
        "cashiers", [=, this](int page, int size) { return cashiers(from, to, page, size); },
        [](const CashierSalesRow& r) { return *r.name; }, rows);
}

// The list of types the movements query names is every type the journal allows: with it and
// without it the same rows come back.
TEST_F(ReportsRepositoryTest, MovementTypesListKeepsEveryRow)
{
    const QDate last(2024, 4, 12);
    const ReportsHistory h = generateShop(last, 77);
    writeShop(h);
    // Sums the journal as the report does but without naming any type. A type missing from the
    // report's own list would show up here as an extra row.
    const QString everyType
        = u"SELECT type, COUNT(*) AS cnt, COALESCE(SUM(CASE WHEN qty > 0 THEN qty ELSE 0 END), 0) AS qty_in, "
          u"COALESCE(SUM(CASE WHEN qty < 0 THEN -qty ELSE 0 END), 0) AS qty_out FROM stock_movements "
          u"WHERE created_at >= ? AND created_at <= ? GROUP BY type ORDER BY cnt DESC"_s;
    // Periods of 1, 7, 31 and 71 days, all ending on the last day, so rare types get a chance to
    // appear.
    for (const int days : {0, 6, 30, 70}) {
        const QDateTime from = dayStart(last.addDays(-days));
        const QDateTime to = dayEnd(last);
        QList<MovementTypeRow> plain = onDb([=](Connection& c) {
            return c.select(everyType, {dateParam(from), dateParam(to)})
                .all<MovementTypeRow, RecordReader<MovementTypeRow>>();
        });
        // The helper needs its expected rows in the order of movementLess, and this query returns
        // them by count.
        std::sort(plain.begin(), plain.end(), movementLess);
        // Two empty lists would be equal and prove nothing.
        ASSERT_FALSE(plain.isEmpty());
        expectSameRowsByAmount(movementsByType(from, to), plain, byMovementCount, movementLess);
    }
}

// The async forms give what their cores give.
TEST_F(ReportsRepositoryTest, AsyncFormsRunTheirCores)
{
    const QDate last(2024, 4, 12);
    const ReportsHistory h = generateShop(last, 99);
    writeShop(h);
    const QDateTime from = dayStart(last.addDays(-29));
    const QDateTime to = dayEnd(last);
    const QDateTime cutoff = dayStart(last.addDays(-20));
    const QStringList keys = keysOf(oracle::series(h.shop, from, to, ReportBucket::day));
    // The async forms are members called on an object, while their cores are static and take the
    // connection.
    const ReportsRepository reports;
    // Runs the core directly after the async call and compares rows and total. The arguments are
    // written out twice in each call below and must agree.
    auto same = [this](auto asyncResult, auto core) {
        const auto direct = onDb(core);
        EXPECT_EQ(asyncResult.items, direct.items);
        EXPECT_EQ(asyncResult.total, direct.total);
    };
    same(await(reports.suppliersPage(true, from, to, 1, 4)),
        [=](Connection& c) { return ReportsRepository::suppliersPage(c, true, from, to, 1, 4); });
    // The second page with a size other than the default shows that page and size are passed on in
    // the right order.
    same(await(reports.customersPage(true, from, to, 2, 3)),
        [=](Connection& c) { return ReportsRepository::customersPage(c, true, from, to, 2, 3); });
    same(await(reports.inventoryValuationPage(1, 5, u"s"_s)),
        [=](Connection& c) { return ReportsRepository::inventoryValuationPage(c, 1, 5, u"s"_s); });
    same(await(reports.deadStockPage(cutoff, 1, 5)),
        [=](Connection& c) { return ReportsRepository::deadStockPage(c, cutoff, 1, 5); });
    same(await(reports.salesByCashier(from, to, 1, 3)),
        [=](Connection& c) { return ReportsRepository::salesByCashier(c, from, to, 1, 3); });
    // The oracle can stand on the other side here, because a single sum has no order that could
    // differ.
    EXPECT_EQ(await(reports.totalOwedToSuppliers()), ro::owedToSuppliers(h));
    EXPECT_EQ(await(reports.totalCustomerDebt()), ro::customerDebt(h));
    EXPECT_EQ(await(reports.expenseTrend(ReportBucket::day, from, to, keys)),
        ro::expenseTrend(h, ReportBucket::day, from, to, keys));
    EXPECT_EQ(await(reports.salesTrend(ReportBucket::day, from, to, keys)),
        ro::salesTrend(h, ReportBucket::day, from, to, keys));
    // These three lists leave ties free, so they are compared with the core's answer and not with
    // the oracle's, whose order of equal amounts may differ.
    EXPECT_EQ(await(reports.expensesByCategory(from, to)), expensesByCategory(from, to));
    EXPECT_EQ(await(reports.movementsByType(from, to)), movementsByType(from, to));
    EXPECT_EQ(await(reports.revenueByCategory(from, to)), revenueByCategory(from, to));
    EXPECT_EQ(await(reports.stockSummary()), ro::stockSummary(h));
}

} // namespace
} // namespace test
} // namespace zavod
