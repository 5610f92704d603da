/*
 * Computes sales figures from the sales, returns and expenses tables: net sales, profit, expenses,
 * bucketed series, best sellers and the dashboard summary. Sales count at their own creation time
 * and returns at theirs, so a figure adds what was sold in a range and takes off what came back in
 * it, whenever the returned goods were sold. The static methods run fixed statements on the
 * caller's connection. The coroutine methods wrap them in one database job each, and the dashboard
 * combines several static ones around a single "now".
 */
#include "reports/sales_stats_repository.h"

#include "core/clock.h"
#include "core/formatting.h"
#include "reports/series_buckets.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Constants in one file are initialised from top to bottom, so this must stay above the statements
// that append it. Taking it from a function also makes it independent of the order in which files
// are initialised.
const QString kCounted = countedSalesStatuses();

const QString kSalesTotal = u"SELECT COALESCE(SUM(total), 0) AS amount FROM sales "
                            u"WHERE created_at >= ? AND created_at <= ? AND status IN "_s
    + kCounted;
const QString kSalesCount = u"SELECT COUNT(*) AS amount FROM sales "
                            u"WHERE created_at >= ? AND created_at <= ? AND status IN "_s
    + kCounted;
const QString kRefunds
    = u"SELECT COALESCE(SUM(total), 0) AS amount FROM returns WHERE created_at >= ? AND created_at <= ?"_s;
// Cost is rounded per sale line before summing, so the total is a sum of whole amounts. Two lines
// of 333 × 1.5 = 499.5 give 500 + 500 = 1000, where rounding the sum would give 999. The other
// cost queries round the same way; mixing the two would make sold and returned cost drift apart.
const QString kSoldCost
    = u"SELECT COALESCE(SUM(CAST(ROUND(si.cost_price * si.qty) AS INTEGER)), 0) AS amount "
      u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
      u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted;
// The returned quantity is valued at the cost price kept on the original sale line, so it takes
// back the cost at which it was sold. The range tests the return's date, not the sale's.
const QString kReturnedCost
    = u"SELECT COALESCE(SUM(CAST(ROUND(si.cost_price * ri.qty) AS INTEGER)), 0) AS amount "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id JOIN sale_items si ON si.id = "
      u"ri.sale_item_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ?"_s;
// The sum is named "total" here, not "amount", so sumOf cannot read it.
const QString kExpenses = u"SELECT COALESCE(SUM(amount), 0) AS total FROM expenses "
                          u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ?"_s;

// The first placeholder is the strftime format, ahead of the range. SQLite's 'localtime' reads the
// stored time as UTC and shifts it to local time, so buckets follow the local calendar. With an
// hour format, the same hour of different days falls into one bucket.
const QString kSeriesSales = u"SELECT strftime(?, created_at, 'localtime') AS bucket, COUNT(*) AS cnt, "
                             u"COALESCE(SUM(total), 0) AS revenue FROM sales "
                             u"WHERE created_at >= ? AND created_at <= ? AND status IN "_s
    + kCounted + u" GROUP BY bucket"_s;
const QString kSeriesSoldCost = u"SELECT strftime(?, s.created_at, 'localtime') AS bucket, "
                                u"COALESCE(SUM(CAST(ROUND(si.cost_price * si.qty) AS INTEGER)), 0) AS cogs "
                                u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
                                u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" GROUP BY bucket"_s;
const QString kSeriesRefunds = u"SELECT strftime(?, created_at, 'localtime') AS bucket, "
                               u"COALESCE(SUM(total), 0) AS refund FROM returns "
                               u"WHERE created_at >= ? AND created_at <= ? GROUP BY bucket"_s;
const QString kSeriesReturnedCost
    = u"SELECT strftime(?, r.created_at, 'localtime') AS bucket, "
      u"COALESCE(SUM(CAST(ROUND(si.cost_price * ri.qty) AS INTEGER)), 0) AS cogs "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id JOIN sale_items si ON si.id = "
      u"ri.sale_item_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ? GROUP BY bucket"_s;

// Grouping is by product id, so a product sold under several names stays one row and MAX picks one
// of those names. The limit applies to revenue before returns.
const QString kTopSold
    = u"SELECT si.product_id AS product_id, MAX(si.product_name) AS name, COALESCE(SUM(si.qty), 0) AS "
      u"qty_sold, "
      u"COALESCE(SUM(si.line_total), 0) AS revenue, "
      u"COALESCE(SUM(si.line_total - CAST(ROUND(si.cost_price * si.qty) AS INTEGER)), 0) AS profit "
      u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
      u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" GROUP BY si.product_id ORDER BY revenue DESC LIMIT ?"_s;
// Left open after "IN (": topProducts adds one placeholder per product, then the closing bracket
// and the grouping. "reversal" is the profit taken back: 1000 refunded for two units costing 300
// each gives 1000 - 600 = 400.
const QString kTopReturnedHead
    = u"SELECT ri.product_id AS product_id, COALESCE(SUM(ri.qty), 0) AS qty, "
      u"COALESCE(SUM(ri.line_total), 0) AS refund, "
      u"COALESCE(SUM(ri.line_total - CAST(ROUND(si.cost_price * ri.qty) AS INTEGER)), 0) AS reversal "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id JOIN sale_items si ON si.id = "
      u"ri.sale_item_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ? AND ri.product_id IN ("_s;

// The statement must name its single figure "amount".
qint64 sumOf(Connection& c, const QString& sql, const SqlArgs& args)
{
    Result result = c.select(sql, args);
    return BaseRepository::firstIntOrZero(result, u"amount");
}

SqlArgs rangeArgs(const QDateTime& from, const QDateTime& to)
{
    return {dateParam(from), dateParam(to)};
}

// bucket → the named column of a grouped query.
QHash<QString, qint64> grouped(Connection& c, const QString& sql, const SqlArgs& args, QStringView column,
    QStringList& seen, QHash<QString, qint64>* counts = nullptr)
{
    QHash<QString, qint64> values;
    Result result = c.select(sql, args);
    const int bucket = result.column(u"bucket");
    const int value = result.column(column);
    // The count column is looked up only when the caller wants counts, since only the sales
    // statement selects "cnt".
    const int count = counts ? result.column(u"cnt") : -1;
    while (result.next()) {
        const QString key = result.row().text(bucket);
        values[key] += result.row().int64(value);
        if (counts) {
            (*counts)[key] += result.row().int64(count);
        }
        // Keys pile up over the calls that share this list, so one key can appear several times. A
        // bucket with refunds but no sales is recorded this way too.
        seen << key;
    }
    return values;
}

} // namespace

// Returned sales stay in the list because refunds are subtracted separately. A sale of 1000
// returned in full gives 1000 - 1000 = 0; without its status here it would give -1000.
const QString& countedSalesStatuses()
{
    static const QString list = u"('completed', 'partially_returned', 'returned')"_s;
    return list;
}

const SalesStatsRepository::Statements& SalesStatsRepository::statements()
{
    // Filled by position, so the order must match the struct's fields.
    static const Statements all{kSalesTotal, kSalesCount, kRefunds, kSoldCost, kReturnedCost, kExpenses,
        kSeriesSales, kSeriesSoldCost, kSeriesRefunds, kSeriesReturnedCost, kTopSold, kTopReturnedHead};
    return all;
}

// Can be negative: with no sales today and a return of 5000 from yesterday's sale, today's result
// is -5000.
qint64 SalesStatsRepository::netSales(Connection& c, const QDateTime& from, const QDateTime& to)
{
    const SqlArgs args = rangeArgs(from, to);
    return sumOf(c, kSalesTotal, args) - sumOf(c, kRefunds, args);
}

// Returned goods give back their cost as well as losing their revenue. Sales of 10000 costing
// 6000, with refunds of 2000 on goods costing 1200, give 10000 - 6000 - 2000 + 1200 = 3200.
// Expenses are not deducted.
qint64 SalesStatsRepository::profit(Connection& c, const QDateTime& from, const QDateTime& to)
{
    const SqlArgs args = rangeArgs(from, to);
    const qint64 sales = sumOf(c, kSalesTotal, args);
    const qint64 soldCost = sumOf(c, kSoldCost, args);
    const qint64 refunds = sumOf(c, kRefunds, args);
    const qint64 returnedCost = sumOf(c, kReturnedCost, args);
    return sales - soldCost - refunds + returnedCost;
}

qint64 SalesStatsRepository::expensesTotal(Connection& c, const QDateTime& from, const QDateTime& to)
{
    Result result = c.select(kExpenses, {dateParam(from), dateParam(to)});
    return firstIntOrZero(result, u"total");
}

// Runs four grouped queries over the same range and format, then joins them by bucket key in
// memory. The format must lead the arguments, as it is the first placeholder in each statement.
QList<SalesBucket> SalesStatsRepository::series(
    Connection& c, const QDateTime& from, const QDateTime& to, ReportBucket bucket)
{
    const SqlArgs args{bucketFormat(bucket), dateParam(from), dateParam(to)};
    QStringList seen;
    QHash<QString, qint64> counts;
    const QHash<QString, qint64> sales = grouped(c, kSeriesSales, args, u"revenue", seen, &counts);
    const QHash<QString, qint64> soldCost = grouped(c, kSeriesSoldCost, args, u"cogs", seen);
    const QHash<QString, qint64> refunds = grouped(c, kSeriesRefunds, args, u"refund", seen);
    const QHash<QString, qint64> returnedCost = grouped(c, kSeriesReturnedCost, args, u"cogs", seen);

    QList<SalesBucket> out;
    // The range goes in as local time because the keys from SQL are local as well. The returned
    // keys decide which points come out and in what order.
    const QStringList keys = fillSeriesBuckets(bucket, from.toLocalTime(), to.toLocalTime(), seen);
    out.reserve(keys.size());
    for (const QString& key : keys) {
        // A key missing from a map reads as 0, so quiet buckets need no special case. A day with
        // only a 700 refund on goods costing 400 gets revenue -700 and profit -700 + 400 = -300.
        const qint64 revenue = sales.value(key) - refunds.value(key);
        out.append(
            {key, revenue, counts.value(key), revenue - soldCost.value(key) + returnedCost.value(key)});
    }
    return out;
}

// Works in two steps: picks the products by revenue before returns, then subtracts the returns of
// just those products and sorts again. Returns thus change the figures and the order, not which
// products are listed.
QList<TopProductRow> SalesStatsRepository::topProducts(
    Connection& c, const QDateTime& from, const QDateTime& to, int limit)
{
    struct Sold {
        QString productId;
        TopProductRow row;
    };
    // A limit of 0 or less becomes 1; SQLite would take a negative LIMIT as no limit at all. The
    // upper bound also caps the placeholders built below.
    const int kept = std::clamp(limit, 1, kMaxTopProducts);
    QList<Sold> sold;
    {
        Result result = c.select(kTopSold, {dateParam(from), dateParam(to), kept});
        const int id = result.column(u"product_id");
        const int name = result.column(u"name");
        const int qty = result.column(u"qty_sold");
        const int revenue = result.column(u"revenue");
        const int profit = result.column(u"profit");
        while (result.next()) {
            const Row& row = result.row();
            sold.append(
                {row.text(id), {row.text(name), row.real(qty), row.int64(revenue), row.int64(profit)}});
        }
    }
    if (sold.isEmpty()) {
        return {};
    }

    // Marks and ids grow together after the two dates: three products give "?, ?, ?" and five
    // arguments.
    QStringList marks;
    SqlArgs args{dateParam(from), dateParam(to)};
    for (const Sold& s : sold) {
        marks << u"?"_s;
        args << s.productId;
    }
    struct Returned {
        double qty = 0;
        qint64 refund = 0;
        qint64 reversal = 0;
    };
    QHash<QString, Returned> returned;
    {
        Result result
            = c.select(kTopReturnedHead + marks.join(u", "_s) + u") GROUP BY ri.product_id"_s, args);
        const int id = result.column(u"product_id");
        const int qty = result.column(u"qty");
        const int refund = result.column(u"refund");
        const int reversal = result.column(u"reversal");
        while (result.next()) {
            const Row& row = result.row();
            returned.insert(row.text(id), {row.real(qty), row.int64(refund), row.int64(reversal)});
        }
    }

    QList<TopProductRow> rows;
    rows.reserve(sold.size());
    for (const Sold& s : sold) {
        // A product without returns gets a zeroed entry and keeps its sold figures.
        const Returned back = returned.value(s.productId);
        rows.append({s.row.name, s.row.quantity - back.qty, s.row.revenue - back.refund,
            s.row.profit - back.reversal});
    }
    // The SQL order no longer holds once refunds are off. The stable sort keeps that order between
    // products with equal net revenue.
    std::stable_sort(rows.begin(), rows.end(),
        [](const TopProductRow& a, const TopProductRow& b) { return a.revenue > b.revenue; });
    return rows;
}

DashboardSummary SalesStatsRepository::dashboardSummary(Connection& c, const QDateTime& now)
{
    // Calendar days rather than spans of 24 hours, so that a day with a clock change still runs
    // from its midnight to its last millisecond and the week keeps seven buckets.
    const QDateTime dayStart = startOfDay(now);
    const QDateTime dayEnd = endOfDay(now);
    // Six days back plus today makes seven: on 17 May the week starts on 11 May. Noon merely names
    // the day, well away from the night hours when clocks usually change.
    const QDateTime weekStart = startOfDay(QDateTime(now.toLocalTime().date().addDays(-6), QTime(12, 0)));
    const SqlArgs today = rangeArgs(dayStart, dayEnd);

    DashboardSummary summary;
    summary.salesCountToday = sumOf(c, kSalesCount, today);
    summary.netSalesToday = netSales(c, dayStart, dayEnd);
    summary.profitToday = profit(c, dayStart, dayEnd);
    summary.expensesToday = expensesTotal(c, dayStart, dayEnd);
    // Stock equal to its threshold already counts as low.
    summary.lowStockCount
        = count(c, u"stock_items"_s, u"is_active = 1 AND stock_qty <= low_stock_threshold"_s);
    summary.activeProducts = count(c, u"products"_s, u"is_active = 1"_s);
    summary.activeCustomers = count(c, u"customers"_s, u"is_active = 1"_s);
    summary.openShifts = count(c, u"shifts"_s, u"status = 'open'"_s);
    summary.lastSevenDays = series(c, weekStart, dayEnd, ReportBucket::day);
    summary.topProductsToday = topProducts(c, dayStart, dayEnd, 5);
    return summary;
}

// The dates are taken and captured by value, so the job holds its own copies. Passing a connection
// selects the static overload, which needs no object.
QCoro::Task<qint64> SalesStatsRepository::netSales(QDateTime from, QDateTime to) const
{
    co_return co_await db().run([from, to](Connection& c) { return netSales(c, from, to); });
}

QCoro::Task<qint64> SalesStatsRepository::profit(QDateTime from, QDateTime to) const
{
    co_return co_await db().run([from, to](Connection& c) { return profit(c, from, to); });
}

QCoro::Task<qint64> SalesStatsRepository::expensesTotal(QDateTime from, QDateTime to) const
{
    co_return co_await db().run([from, to](Connection& c) { return expensesTotal(c, from, to); });
}

QCoro::Task<QList<SalesBucket>> SalesStatsRepository::series(
    QDateTime from, QDateTime to, ReportBucket bucket) const
{
    co_return co_await db().run([from, to, bucket](Connection& c) { return series(c, from, to, bucket); });
}

QCoro::Task<QList<TopProductRow>> SalesStatsRepository::topProducts(
    QDateTime from, QDateTime to, int limit) const
{
    co_return co_await db().run([from, to, limit](Connection& c) { return topProducts(c, from, to, limit); });
}

QCoro::Task<DashboardSummary> SalesStatsRepository::dashboardSummary() const
{
    // The clock is read before the job is handed over, so time spent waiting for the database
    // cannot move the summary to another day.
    const QDateTime now = Clock::current().now();
    co_return co_await db().run([now](Connection& c) { return dashboardSummary(c, now); });
}

} // namespace zavod
