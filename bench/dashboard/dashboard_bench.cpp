// The dashboard's figures through the sales statistics against the same SQL run straight on the
// SQLite C API, on a generated database of 200,000 sales of two years with about 1,000,000 lines,
// returns on one sale in a hundred and voids on one in two hundred: the head summary of the last
// day, the 30-day series and the 12-month series. Prints the plan of every statement, then one
// BENCH line per measure.
#include "bench_harness.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "reports/sales_stats_repository.h"
#include "reports/series_buckets.h"
#include "sales_dataset.h"
#include "sqlite_baseline.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The statements the statistics send, run again for the baseline.
const SalesStatsRepository::Statements& sql()
{
    // Taking the text from the repository keeps both sides on the same SQL, so a change to a
    // statement there reaches the baseline without an edit here. The plain counts in
    // Baseline::summary are the exception: they are written out by hand.
    return SalesStatsRepository::statements();
}

// Returns an hour after one sale in a hundred (all of its lines), voids on one in two hundred,
// and some expenses.
void addReturnsVoidsAndExpenses(Connection& c, const QString& userId)
{
    // One transaction spans all the writes below; without it each of the 730 expense rows would be
    // committed on its own.
    c.execute(u"BEGIN"_s);
    // The remainders are chosen apart: a row with rowid % 200 = 7 has rowid % 100 = 7, never 3, so
    // no cancelled sale gets a return and the later update to 'returned' cannot overwrite
    // 'cancelled'.
    c.execute(u"UPDATE sales SET status = 'cancelled' WHERE rowid % 200 = 7"_s);
    // The id of a return is 'ret-' plus the sale's id, which lets the next statement find it
    // without a look-up table. The refund method goes round with the rowid: 3 gives cash, 103
    // card, 203 credit.
    c.execute(
        u"INSERT INTO returns (id, return_no, sale_id, user_id, refund_method, subtotal, tax_amount, total, "
        "created_at) SELECT 'ret-' || s.id, 'RET-' || s.id, s.id, s.user_id, "
        "CASE s.rowid % 3 WHEN 0 THEN 'cash' WHEN 1 THEN 'card' ELSE 'credit' END, s.total, 0, s.total, "
        "strftime('%Y-%m-%dT%H:%M:%fZ', s.created_at, '+1 hour') FROM sales s WHERE s.rowid % 100 = 3"_s);
    // Has to follow the insert into returns, because the join drops the lines of every sale whose
    // derived return id does not exist. Each line is returned with its full quantity and total.
    c.execute(
        u"INSERT INTO return_items (id, return_id, sale_item_id, product_id, qty, unit_price, line_total, "
        "restock, created_at) SELECT 'ri-' || si.id, 'ret-' || si.sale_id, si.id, si.product_id, si.qty, "
        "si.unit_price, si.line_total, 1, r.created_at FROM sale_items si JOIN returns r "
        "ON r.id = 'ret-' || si.sale_id"_s);
    // Reads the sales to mark from the returns themselves, so it must run after they are inserted.
    c.execute(u"UPDATE sales SET status = 'returned' WHERE id IN (SELECT sale_id FROM returns)"_s);
    const QString now = nowIso();
    c.execute(
        u"INSERT INTO expense_categories (id, name, created_at, updated_at) VALUES ('bench-cat', 'Rent', ?, ?)"_s,
        {now, now});
    // 2024 is a leap year, so days 0 to 729 run from 1 January 2024 to 30 December 2025, the UTC
    // date that run() measures. Amounts cycle from 1000 to 1096.
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int day = 0; day < 730; ++day) {
        const QString at = dateParam(start.addDays(day));
        c.execute(
            u"INSERT INTO expenses (id, expense_category_id, amount, description, user_id, expense_date, "
            "created_at, updated_at) VALUES (?, 'bench-cat', ?, 'Daily costs', ?, ?, ?, ?)"_s,
            {u"exp-%1"_s.arg(day), 1000 + day % 97, userId, at, at, at});
    }
    c.execute(u"COMMIT"_s);
}

// Computes the dashboard's figures again by stepping statements on the raw handle, with the
// merging of sales, costs and returns done in C++. Every read resets its statement when done,
// which matters because summary() runs some of the same texts twice. The handle is borrowed, so
// the connection that owns it must outlive this object.
struct Baseline {
    explicit Baseline(sqlite3* db)
        : statements(db)
    {
    }

    // Meant for aggregates without GROUP BY: they give one row even when nothing matches, so a
    // missing row is treated as an error. A NULL total is read as 0 by sqlite3_column_int64.
    qint64 sum(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* s = statements.get(sql);
        bench::bindAll(s, args);
        bench::require(sqlite3_step(s) == SQLITE_ROW, "a sum");
        const qint64 value = sqlite3_column_int64(s, 0);
        // The value is copied out first, since the columns of a row can no longer be read after
        // the reset.
        sqlite3_reset(s);
        return value;
    }
    qint64 count(const QString& sql) { return sum(sql, {}); }
    // Adds each row to the map under the text of column 0. `valueColumn` says where the amount is;
    // when `counts` is given, column 1 must hold the number of sales. Groups without rows leave no
    // key behind, and series() reads those as 0.
    void grouped(const QString& sql, const SqlArgs& args, int valueColumn, QHash<QString, qint64>& into,
        QHash<QString, qint64>* counts = nullptr)
    {
        sqlite3_stmt* s = statements.get(sql);
        bench::bindAll(s, args);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString key = bench::textAt(s, 0);
            into[key] += sqlite3_column_int64(s, valueColumn);
            if (counts) {
                (*counts)[key] += sqlite3_column_int64(s, 1);
            }
        }
        sqlite3_reset(s);
    }
    // Reads four grouped results, then walks the calendar from `from` to `to` so that days or
    // months without any sale still get a row. Revenue is sales less refunds; profit takes off the
    // cost of goods sold and puts back the cost of goods returned.
    QList<SalesBucket> series(const QDateTime& from, const QDateTime& to, ReportBucket bucket)
    {
        // The bucket format is bound first and the two dates after it, an order that all four
        // series statements share.
        const SqlArgs args{bucketFormat(bucket), dateParam(from), dateParam(to)};
        QHash<QString, qint64> sales;
        QHash<QString, qint64> counts;
        QHash<QString, qint64> soldCost;
        QHash<QString, qint64> refunds;
        QHash<QString, qint64> returnedCost;
        grouped(sql().seriesSales, args, 2, sales, &counts);
        grouped(sql().seriesSoldCost, args, 1, soldCost);
        grouped(sql().seriesRefunds, args, 1, refunds);
        grouped(sql().seriesReturnedCost, args, 1, returnedCost);
        QList<SalesBucket> out;
        // Must write a date just as the SQL format does. A difference would raise no error: every
        // look-up in the maps would miss and the figures would come out as 0.
        const QString format = bucket == ReportBucket::month ? u"yyyy-MM"_s : u"yyyy-MM-dd"_s;
        const QDate last = to.toLocalTime().date();
        // Both ends are included. A month step keeps the day of the month, so monthly callers
        // should pass the first of a month: from 20 January to 10 March the walk would stop after
        // February.
        for (QDate d = from.toLocalTime().date(); d <= last;
             d = bucket == ReportBucket::month ? d.addMonths(1) : d.addDays(1)) {
            const QString key = d.toString(format);
            // Absent keys count as 0, so a bucket with refunds of 200 and no sales has a revenue
            // of -200.
            const qint64 revenue = sales.value(key) - refunds.value(key);
            out.append(
                {key, revenue, counts.value(key), revenue - soldCost.value(key) + returnedCost.value(key)});
        }
        return out;
    }
    // Takes the best sellers by what was sold, subtracts what was returned of those same products,
    // and sorts again. The limit applies before the returns, so they can change the order of the
    // rows but cannot bring in another product.
    QList<TopProductRow> topProducts(const QDateTime& from, const QDateTime& to, int limit)
    {
        // The id is kept beside the row because the returned amounts are matched by product id,
        // which is not among the values the row is built from.
        struct Sold {
            QString id;
            TopProductRow row;
        };
        QList<Sold> sold;
        sqlite3_stmt* s = statements.get(sql().topSold);
        bench::bindAll(s, {dateParam(from), dateParam(to), limit});
        while (sqlite3_step(s) == SQLITE_ROW) {
            sold.append({bench::textAt(s, 0),
                {bench::textAt(s, 1), sqlite3_column_double(s, 2), sqlite3_column_int64(s, 3),
                    sqlite3_column_int64(s, 4)}});
        }
        sqlite3_reset(s);
        // Without sold products there is nothing to subtract from, and the second statement is not
        // run.
        if (sold.isEmpty()) {
            return {};
        }
        // One mark is added per product and the ids are bound after the two dates, in the order
        // the text expects. Three products end the statement with "?, ?, ?) GROUP BY
        // ri.product_id", so its text varies with the number of products.
        QStringList marks;
        SqlArgs args{dateParam(from), dateParam(to)};
        for (const Sold& one : sold) {
            marks << u"?"_s;
            args << one.id;
        }
        sqlite3_stmt* r
            = statements.get(sql().topReturnedHead + marks.join(u", "_s) + u") GROUP BY ri.product_id"_s);
        bench::bindAll(r, args);
        while (sqlite3_step(r) == SQLITE_ROW) {
            const QString id = bench::textAt(r, 0);
            // A plain search is enough here, as the list holds no more than `limit` products.
            for (Sold& one : sold) {
                if (one.id == id) {
                    one.row.quantity -= sqlite3_column_double(r, 1);
                    one.row.revenue -= sqlite3_column_int64(r, 2);
                    one.row.profit -= sqlite3_column_int64(r, 3);
                }
            }
        }
        sqlite3_reset(r);
        QList<TopProductRow> rows;
        for (const Sold& one : sold) {
            rows << one.row;
        }
        // Returns may have changed the ranking: 900 sold with 300 returned falls behind 700 sold
        // with none. The stable sort leaves equal revenues in the order the first statement gave.
        std::stable_sort(rows.begin(), rows.end(),
            [](const TopProductRow& a, const TopProductRow& b) { return a.revenue > b.revenue; });
        return rows;
    }
    DashboardSummary summary(const QDateTime& now)
    {
        const QDateTime from = startOfDay(now);
        const QDateTime to = endOfDay(now);
        const SqlArgs today{dateParam(from), dateParam(to)};
        DashboardSummary out;
        out.salesCountToday = sum(sql().salesCount, today);
        const qint64 sales = sum(sql().salesTotal, today);
        const qint64 refunds = sum(sql().refunds, today);
        out.netSalesToday = sales - refunds;
        // Sales and refunds are read a second time for the profit, so the baseline's time includes
        // both runs of each statement.
        const qint64 sales2 = sum(sql().salesTotal, today);
        const qint64 soldCost = sum(sql().soldCost, today);
        const qint64 refunds2 = sum(sql().refunds, today);
        // With sales of 1000, a sold cost of 600, refunds of 200 and a returned cost of 120, the
        // profit is 320.
        out.profitToday = sales2 - soldCost - refunds2 + sum(sql().returnedCost, today);
        out.expensesToday = sum(sql().expenses, today);
        // The same text is repeated in printPlans; change both together or the printed plan will
        // belong to another statement.
        out.lowStockCount = count(
            u"SELECT COUNT(*) AS cnt FROM \"stock_items\" WHERE is_active = 1 AND stock_qty <= low_stock_threshold"_s);
        out.activeProducts = count(u"SELECT COUNT(*) AS cnt FROM \"products\" WHERE is_active = 1"_s);
        out.activeCustomers = count(u"SELECT COUNT(*) AS cnt FROM \"customers\" WHERE is_active = 1"_s);
        out.openShifts = count(u"SELECT COUNT(*) AS cnt FROM \"shifts\" WHERE status = 'open'"_s);
        // Six days back plus today makes seven buckets. Noon gives startOfDay a time well inside
        // the local day, away from clock changes near midnight.
        out.lastSevenDays = series(
            startOfDay(QDateTime(now.toLocalTime().date().addDays(-6), QTime(12, 0))), to, ReportBucket::day);
        out.topProductsToday = topProducts(from, to, 5);
        return out;
    }

    bench::Statements statements;
};

// The series statements take the bucket format ahead of the range, hence the second argument list.
// Only the daily format is planned; the monthly series sends the same texts with another format
// value.
void printPlans(Connection& c, const QDateTime& from, const QDateTime& to)
{
    const SqlArgs range{dateParam(from), dateParam(to)};
    const SqlArgs bucketed{u"%Y-%m-%d"_s, dateParam(from), dateParam(to)};
    bench::printPlan(c, "dashboard_sales_total", sql().salesTotal, range);
    bench::printPlan(c, "dashboard_sales_count", sql().salesCount, range);
    bench::printPlan(c, "dashboard_refunds", sql().refunds, range);
    bench::printPlan(c, "dashboard_sold_cost", sql().soldCost, range);
    bench::printPlan(c, "dashboard_returned_cost", sql().returnedCost, range);
    bench::printPlan(c, "dashboard_expenses", sql().expenses, range);
    bench::printPlan(c, "dashboard_series_sales", sql().seriesSales, bucketed);
    bench::printPlan(c, "dashboard_series_sold_cost", sql().seriesSoldCost, bucketed);
    bench::printPlan(c, "dashboard_series_refunds", sql().seriesRefunds, bucketed);
    bench::printPlan(c, "dashboard_series_returned_cost", sql().seriesReturnedCost, bucketed);
    bench::printPlan(c, "dashboard_top_sold", sql().topSold, range + SqlArgs{5});
    // Closes the open list with a single mark, where topProducts writes one mark per product.
    bench::printPlan(c, "dashboard_top_returned", sql().topReturnedHead + u"?) GROUP BY ri.product_id"_s,
        range + SqlArgs{u"prod"_s});
    bench::printPlan(c, "dashboard_low_stock",
        u"SELECT COUNT(*) AS cnt FROM \"stock_items\" WHERE is_active = 1 AND stock_qty <= low_stock_threshold"_s);
}

// Compares in order, so a different ranking counts as a difference. Money must match exactly;
// quantities are doubles that were added and subtracted, so they may differ by up to 1e-6.
bool sameRows(const QList<TopProductRow>& a, const QList<TopProductRow>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].revenue != b[i].revenue || a[i].profit != b[i].profit
            || std::abs(a[i].quantity - b[i].quantity) > 1e-6) {
            return false;
        }
    }
    return true;
}

int run()
{
    // Declared before the connection so that it is destroyed after it: the folder is removed once
    // the database file is closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const bench::CachedSales sales = bench::cachedSalesDataset(u"dashboard-1"_s,
        {.products = 20'000, .sales = 200'000, .minLines = 3, .maxLines = 7},
        [](Connection& c, const bench::SalesDataset& data) {
            addReturnsVoidsAndExpenses(c, data.userId);
            // Comes after the returns and expenses are added, so the planner's statistics take
            // those rows into account.
            c.execute(u"ANALYZE"_s);
        });
    const QString path = dir.filePath(u"pos.db"_s);
    // The run works on its own copy, because the switch to WAL below is stored in the database
    // file and would otherwise alter the cached one.
    bench::copyDataset(sales.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("# %d sales, %d lines\n", 200'000, sales.data.saleItems);

    // The last evening of the generated two years.
    const QDateTime now(QDate(2025, 12, 30), QTime(18, 0), Qt::UTC);
    // The ranges are built from the local date, so the days covered depend on the time zone of the
    // machine; both sides derive them alike.
    const QDate today = now.toLocalTime().date();
    const QDateTime end = endOfDay(now);
    // Going back 29 days gives 30 with today included: 1 to 30 December. The monthly range starts
    // on the first of the month 11 months back, 1 January 2025, for 12 buckets.
    const QDateTime dailyFrom = startOfDay(QDateTime(today.addDays(-29), QTime(12, 0)));
    const QDateTime monthlyFrom
        = startOfDay(QDateTime(QDate(today.year(), today.month(), 1).addMonths(-11), QTime(12, 0)));
    printPlans(c, dailyFrom, end);

    // Shares the handle of `c`, so both sides read through the same SQLite connection and its page
    // cache. Being declared later, it is destroyed before the connection.
    Baseline baseline(c.raw().getHandle());
    {
        DashboardSummary ours = SalesStatsRepository::dashboardSummary(c, now);
        DashboardSummary theirs = baseline.summary(now);
        bench::require(sameRows(ours.topProductsToday, theirs.topProductsToday), "the same best sellers");
        // Two summaries of an empty day would also be equal, so the day must have sales for the
        // comparison to mean anything.
        bench::require(ours.salesCountToday > 0, "sales on the measured day");
        // The best sellers were compared with a tolerance above; clearing them lets == hold the
        // remaining figures to an exact match.
        ours.topProductsToday.clear();
        theirs.topProductsToday.clear();
        bench::require(ours == theirs, "the same summary");
    }
    bench::require(
        SalesStatsRepository::series(c, dailyFrom, end) == baseline.series(dailyFrom, end, ReportBucket::day),
        "the same daily series");
    bench::require(SalesStatsRepository::series(c, monthlyFrom, end, ReportBucket::month)
            == baseline.series(monthlyFrom, end, ReportBucket::month),
        "the same monthly series");
    bench::require(SalesStatsRepository::series(c, dailyFrom, end).size() == 30, "30 days");
    bench::require(
        SalesStatsRepository::series(c, monthlyFrom, end, ReportBucket::month).size() == 12, "12 months");

    // Collects something from every timed call so that the results are used and the work cannot be
    // dropped as dead code.
    qint64 sink = 0;
    bench::measure(
        "dashboard_summary", [&] { sink += SalesStatsRepository::dashboardSummary(c, now).netSalesToday; },
        [&] { sink += baseline.summary(now).netSalesToday; }, {.samples = 15, .budgetMs = 2000});
    bench::measure(
        "dashboard_series_30_days", [&] { sink += SalesStatsRepository::series(c, dailyFrom, end).size(); },
        [&] { sink += baseline.series(dailyFrom, end, ReportBucket::day).size(); },
        {.samples = 11, .budgetMs = 3000});
    bench::measure(
        "dashboard_series_12_months",
        [&] { sink += SalesStatsRepository::series(c, monthlyFrom, end, ReportBucket::month).size(); },
        [&] { sink += baseline.series(monthlyFrom, end, ReportBucket::month).size(); },
        {.samples = 7, .budgetMs = 8000});
    bench::require(sink != 0, "figures read");
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
