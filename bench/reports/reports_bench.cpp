// The report queries through the reports repository against the same SQL run straight on the
// SQLite C API, on one generated database: 200,000 sales of two years with about 1,000,000 lines
// spread over eight cashiers (one stored without a full name, one whose row is gone) and 30
// product categories, full returns of one sale in a hundred and partial ones of one in 150, voids
// of one in 200; 1,000,000 stock movements over 20,000 more products (a fifth with variants);
// 50,000 customers with their sales; 100,000 expenses. Each operation over a day, a month and a
// year of the last one, the paged lists at their first and at a deep page. Prints the plan of
// every statement, then one BENCH line per measure. ZAVOD_BENCH_SCALE=<n> divides every size by n
// for a quick check that the program runs. The supplier report runs on the generated purchases
// (100,000 of them from 2,000 suppliers), a database of their own, over the day, month and year of
// their busiest day.
//
// Then the reports screen on the same database through the program's database service: each
// tab's whole load through the controller for this month and this year against the sum of the
// same statements on the C API, and the export of the largest list, the 50,000 customers by
// purchase volume: its rows read 200 at a time against the same 200-row statements, and the PDF
// and the spreadsheet built from them (no baseline).
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "customers_dataset.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "expense_generator.h"
#include "purchases_dataset.h"
#include "reports/reports_repository.h"
#include "reports/sales_stats_repository.h"
#include "reports/series_buckets.h"
#include "reports_dataset.h"
#include "reports_screen/report_exporter.h"
#include "reports_screen/report_pdf.h"
#include "reports_screen/reports_controller.h"
#include "sales_dataset.h"
#include "sqlite_baseline.h"
#include "stock_journal_dataset.h"
#include "temporary_home.h"

#include <QDate>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using bench::bindAll;
using bench::optionalAt;
using bench::textAt;

// Both sides of a comparison take their SQL text from here, so a query edited in the repository
// changes the baseline with it and the timings keep comparing like with like.
const ReportsRepository::Statements& sql()
{
    return ReportsRepository::statements();
}

// --- the same statements on the C API ---

struct Baseline {
    // The handle is borrowed: nothing in this struct closes it, so the caller has to keep it open
    // for as long as the Baseline is used.
    explicit Baseline(sqlite3* db)
        : statements(db)
    {
    }

    // Returns the statement bound but not yet stepped. The caller steps it, reads the rows and
    // then resets it. The reset matters because SQLite refuses new bindings on a statement that
    // has been stepped and not reset, and the same text is run here round after round.
    sqlite3_stmt* run(const QString& text, const SqlArgs& args)
    {
        sqlite3_stmt* s = statements.get(text);
        bindAll(s, args);
        return s;
    }
    // Takes the first column of the first row, or 0 when the step gives no row. The value is
    // narrowed to int, which suits row counts; money goes through amount() instead.
    int count(const QString& text, const SqlArgs& args)
    {
        sqlite3_stmt* s = run(text, args);
        const int value = sqlite3_step(s) == SQLITE_ROW ? static_cast<int>(sqlite3_column_int64(s, 0)) : 0;
        // The statement was stepped once and may still stand on its row, so the reset also ends
        // the read it would otherwise hold open.
        sqlite3_reset(s);
        return value;
    }
    // A money sum: a whole floor's balances pass the 32-bit range.
    qint64 amount(const QString& text)
    {
        // Nothing is bound, because these balances are totals over the whole table and do not
        // depend on the report's range.
        sqlite3_stmt* s = run(text, {});
        const qint64 value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        return value;
    }
    // Appends the row limit and then the offset, so a paged statement must have these two as its
    // last parameters. Pages count from 1: page 3 of size 50 adds 50 and 100. The product is
    // computed in 64 bits, and `args` is a copy, so the caller can go on using its range unpaged
    // for the count.
    static SqlArgs paged(SqlArgs args, int page, int size)
    {
        return args << size << (qint64{page} - 1) * size;
    }

    // Builds the same records as the repository: one flag picks both the page statement and the
    // count that belongs to it, and the two must stay paired or samePage() fails on the total.
    PagedResult<SupplierReportRow> suppliers(bool byVolume, const SqlArgs& range, int page, int size)
    {
        PagedResult<SupplierReportRow> out{{}, 0, page, size};
        sqlite3_stmt* s
            = run(byVolume ? sql().suppliersByVolume : sql().suppliersByBalance, paged(range, page, size));
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Column 0 is left unread, as the record has no place for it. The values fill the
            // record by position, so swapping two of the integer columns would still compile and
            // would show up just as a mismatch in samePage().
            out.items.append({textAt(s, 1), optionalAt(s, 2), sqlite3_column_int64(s, 3),
                sqlite3_column_int64(s, 4), sqlite3_column_int64(s, 5)});
        }
        sqlite3_reset(s);
        // The count gets no range: it covers the whole list, so the total is the same for a day
        // and for a year.
        out.total = count(byVolume ? sql().activeSuppliersCount : sql().suppliersWithBalanceCount, {});
        return out;
    }
    qint64 owedToSuppliers() { return amount(sql().owedToSuppliers); }
    // Works like the supplier page above, with one more figure per row. `top` chooses the list by
    // purchases and its count; otherwise both come from the list by debt.
    PagedResult<CustomerReportRow> customers(bool top, const SqlArgs& range, int page, int size)
    {
        PagedResult<CustomerReportRow> out{{}, 0, page, size};
        sqlite3_stmt* s
            = run(top ? sql().customersByPurchases : sql().customersByDebt, paged(range, page, size));
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.items.append({textAt(s, 1), optionalAt(s, 2), sqlite3_column_int64(s, 3),
                sqlite3_column_int64(s, 4), sqlite3_column_int64(s, 5), sqlite3_column_int64(s, 6)});
        }
        sqlite3_reset(s);
        out.total = count(top ? sql().activeCustomersCount : sql().customersInDebtCount, {});
        return out;
    }
    qint64 customerDebt() { return amount(sql().customerDebt); }
    // Reads rows of a key and one or two integers into a hash, so that several statements can be
    // joined by bucket without relying on their row order. If a key came twice, the later row
    // would replace the earlier one.
    QHash<QString, std::pair<qint64, qint64>> grouped(const QString& text, const SqlArgs& args, int columns)
    {
        QHash<QString, std::pair<qint64, qint64>> out;
        sqlite3_stmt* s = run(text, args);
        while (sqlite3_step(s) == SQLITE_ROW) {
            // With `columns` at 1 the second figure is set to 0 without touching column 2, since
            // reading a column outside the result is undefined in SQLite.
            out.insert(
                textAt(s, 0), {sqlite3_column_int64(s, 1), columns > 1 ? sqlite3_column_int64(s, 2) : 0});
        }
        sqlite3_reset(s);
        return out;
    }
    // Gives one point per key, in the order of `keys`, whatever rows the statement returned. A
    // bucket without expenses gets 0, because value() on a missing key yields a zeroed pair: three
    // days with 500 spent on the second become 0, 500, 0. The keys must be written in the format
    // bound first in `bucketed`, or no bucket would match.
    QList<ExpenseTrendPoint> expenseTrend(const SqlArgs& bucketed, const QStringList& keys)
    {
        const auto totals = grouped(sql().expenseTrend, bucketed, 1);
        QList<ExpenseTrendPoint> out;
        for (const QString& key : keys) {
            out.append({key, totals.value(key).first});
        }
        return out;
    }
    QList<ExpenseByCategoryRow> expensesByCategory(const SqlArgs& range)
    {
        QList<ExpenseByCategoryRow> out;
        sqlite3_stmt* s = run(sql().expensesByCategory, range);
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.append({optionalAt(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3)});
        }
        sqlite3_reset(s);
        return out;
    }
    // An empty or blank search runs the unfiltered statement without search parameters; other text
    // runs the search statement with three: a prefix pattern, a contains pattern and the plain
    // text. For " pro " they are "pro%", "%pro%" and "pro". The count takes the same three without
    // the page values.
    PagedResult<StockValuationRow> valuation(int page, int size, const QString& search)
    {
        const QString text = search.trimmed();
        // The escaped form is for the two LIKE patterns; the third parameter stays as typed,
        // because escape characters in it would change the text being compared.
        const QString escaped = BaseRepository::escapeLike(text);
        const SqlArgs args
            = text.isEmpty() ? SqlArgs{} : SqlArgs{escaped + u'%', u'%' + escaped + u'%', text};
        PagedResult<StockValuationRow> out{{}, 0, page, size};
        sqlite3_stmt* s
            = run(text.isEmpty() ? sql().valuation : sql().valuationSearch, paged(args, page, size));
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The record's order differs from the SELECT's: columns 2, 8, 4, 5, 6, 7, 3. A change
            // to the column list of either valuation statement has to be carried over here by
            // index, and both statements must keep the same layout.
            out.items.append({textAt(s, 2), optionalAt(s, 8), sqlite3_column_double(s, 4), textAt(s, 5),
                sqlite3_column_int64(s, 6), sqlite3_column_int64(s, 7), optionalAt(s, 3)});
        }
        sqlite3_reset(s);
        out.total = count(text.isEmpty() ? sql().valuationCount : sql().valuationSearchCount, args);
        return out;
    }
    // The cut-off is bound in the same text form to the page and to the count, so that both apply
    // the same limit and the total fits the rows.
    PagedResult<DeadStockRow> deadStock(const QDateTime& cutoff, int page, int size)
    {
        const SqlArgs args{dateParam(cutoff)};
        PagedResult<DeadStockRow> out{{}, 0, page, size};
        sqlite3_stmt* s = run(sql().deadStock, paged(args, page, size));
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The date column may be empty. Such a row keeps an empty optional instead of sending
            // a missing text through the date parser; a present one is parsed and turned to UTC,
            // so the baseline also bears the cost of parsing.
            const std::optional<QString> last = optionalAt(s, 7);
            out.items.append({textAt(s, 2), sqlite3_column_double(s, 4), textAt(s, 5),
                sqlite3_column_int64(s, 6),
                last ? std::optional<QDateTime>(parseIso(*last).toUTC()) : std::nullopt, optionalAt(s, 3)});
        }
        sqlite3_reset(s);
        out.total = count(sql().deadStockCount, args);
        return out;
    }
    QList<MovementTypeRow> movementsByType(const SqlArgs& range)
    {
        QList<MovementTypeRow> out;
        sqlite3_stmt* s = run(sql().movementsByType, range);
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.append({textAt(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_double(s, 2),
                sqlite3_column_double(s, 3)});
        }
        sqlite3_reset(s);
        return out;
    }
    ReportStockSummary stockSummary()
    {
        sqlite3_stmt* s = run(sql().stockSummary, {});
        // A missing row is an error here, whereas count() turns it into 0: the columns may be read
        // just when the step has returned a row.
        bench::require(sqlite3_step(s) == SQLITE_ROW, "a summary row");
        const ReportStockSummary out{sqlite3_column_int64(s, 0), sqlite3_column_double(s, 1),
            sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3)};
        sqlite3_reset(s);
        return out;
    }
    // Joins three grouped statements by bucket key. Both sales figures are reduced by the matching
    // returns, while expenses stay a separate figure and are not taken off the profit. Sales of
    // 1000 and 300, returns of 200 and 50 and expenses of 120 give 800, 250 and 120. A bucket with
    // returns but no sales comes out negative, and one with no rows at all is zeros.
    QList<ProfitTrendPoint> salesTrend(const SqlArgs& bucketed, const QStringList& keys)
    {
        const auto sales = grouped(sql().trendSales, bucketed, 2);
        const auto returns = grouped(sql().trendReturns, bucketed, 2);
        const auto expenses = grouped(sql().expenseTrend, bucketed, 1);
        QList<ProfitTrendPoint> out;
        for (const QString& key : keys) {
            out.append({key, sales.value(key).first - returns.value(key).first,
                sales.value(key).second - returns.value(key).second, expenses.value(key).first});
        }
        return out;
    }
    // Builds the list of placeholders to the length of `users` and binds the range first, then the
    // ids in the same order. Three users give "?, ?, ?" between the head and the shared tail. The
    // SQL text therefore depends on the number of users, and a different number is a different
    // statement to prepare.
    QHash<QString, qint64> perUser(const QString& head, const SqlArgs& range, const QStringList& users)
    {
        QStringList marks;
        SqlArgs args = range;
        for (const QString& id : users) {
            marks << u"?"_s;
            args << id;
        }
        QHash<QString, qint64> out;
        sqlite3_stmt* s = run(head + marks.join(u", "_s) + sql().cashierTail, args);
        while (sqlite3_step(s) == SQLITE_ROW) {
            out.insert(textAt(s, 0), sqlite3_column_int64(s, 1));
        }
        sqlite3_reset(s);
        return out;
    }
    // Runs in two stages: the page of cashiers first, then profit and its reversal for the users
    // on that page alone, which keeps the two costlier sums away from cashiers not shown. `users`
    // and `out.items` are filled together and must stay parallel, as the profit is written back by
    // index.
    PagedResult<CashierSalesRow> cashiers(const SqlArgs& range, int page, int size)
    {
        PagedResult<CashierSalesRow> out{{}, count(sql().cashierCount, range), page, size};
        QStringList users;
        sqlite3_stmt* s = run(sql().cashierPage, paged(range, page, size));
        while (sqlite3_step(s) == SQLITE_ROW) {
            users << textAt(s, 0);
            // The name is optional, so a cashier without one still gets a row; the id kept in
            // `users` is what ties the row to its profit. The last 0 holds the place of the profit
            // until the loop below.
            out.items.append({optionalAt(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3), 0});
        }
        sqlite3_reset(s);
        // Without this return an empty page would go on to build the two per-user statements with
        // an empty list of ids.
        if (users.isEmpty()) {
            return out;
        }
        const auto profit = perUser(sql().cashierProfitHead, range, users);
        const auto reversal = perUser(sql().cashierReversalHead, range, users);
        for (qsizetype i = 0; i < users.size(); ++i) {
            // A user missing from either hash counts as 0 there: 900 earned and 150 reversed give
            // 750, and a reversal of 150 with no profit in the range gives -150.
            out.items[i].profit = profit.value(users.at(i)) - reversal.value(users.at(i));
        }
        return out;
    }
    // Refunds are read into a hash first and then taken off each category's sales, so the result
    // is net revenue.
    QList<CategorySalesRow> revenueByCategory(const SqlArgs& range)
    {
        QHash<QString, qint64> refunds;
        sqlite3_stmt* r = run(sql().categoryRefunds, range);
        while (sqlite3_step(r) == SQLITE_ROW) {
            const std::optional<QString> id = optionalAt(r, 0);
            // Sales without a category have a null id and are filed under "-". Real ids get a "c"
            // in front, so "7" becomes "c7" and even a category whose id is "-" becomes "c-" and
            // stays apart. The lookup below must build its key in exactly the same way.
            refunds.insert(id ? u'c' + *id : u"-"_s, sqlite3_column_int64(r, 1));
        }
        sqlite3_reset(r);
        QList<CategorySalesRow> out;
        sqlite3_stmt* s = run(sql().categorySales, range);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const std::optional<QString> id = optionalAt(s, 0);
            out.append(
                {optionalAt(s, 1), sqlite3_column_int64(s, 2) - refunds.value(id ? u'c' + *id : u"-"_s)});
        }
        sqlite3_reset(s);
        // Subtracting refunds can change the ranking, so the sort has to come after it: 1000 less
        // 300 falls behind 800 with no refunds. The sort is stable, so categories with equal
        // revenue keep the order the statement gave, and the comparison with the repository's list
        // depends on order.
        std::stable_sort(out.begin(), out.end(),
            [](const CategorySalesRow& a, const CategorySalesRow& b) { return a.revenue > b.revenue; });
        return out;
    }

    // Every row of `text`, each column read as a value: the C API side of a statement whose rows
    // the program maps into records. The first column's texts go to `firstColumn` when given.
    qint64 stepAll(const QString& text, const SqlArgs& args, QStringList* firstColumn = nullptr)
    {
        sqlite3_stmt* s = run(text, args);
        // The number has no meaning of its own: it mixes text lengths, integers and a row count so
        // that the reads have a result that is used.
        qint64 seen = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                // The type is asked before the value is read, because SQLite leaves the type
                // undefined after a conversion. Texts are built as strings, as a record would need
                // them; the rest is read as an integer, which makes a null 0 and cuts the fraction
                // off a real.
                seen += sqlite3_column_type(s, i) == SQLITE_TEXT ? textAt(s, i).size()
                                                                 : sqlite3_column_int64(s, i);
            }
            if (firstColumn) {
                *firstColumn << textAt(s, 0);
            }
            ++seen;
        }
        sqlite3_reset(s);
        return seen;
    }
    // Steps the four statements of the sales series with the same format and range. The rows are
    // read but not merged into points, so this is the cost of the SQL and the column reads without
    // the joining that salesTrend() does.
    qint64 series(const SqlArgs& bucketed)
    {
        const SalesStatsRepository::Statements& stats = SalesStatsRepository::statements();
        return stepAll(stats.seriesSales, bucketed) + stepAll(stats.seriesSoldCost, bucketed)
            + stepAll(stats.seriesRefunds, bucketed) + stepAll(stats.seriesReturnedCost, bucketed);
    }
    // Needs two steps, as the second statement asks for returns of just the products that the
    // first one ranked.
    qint64 topProducts(const SqlArgs& range, int limit)
    {
        const SalesStatsRepository::Statements& stats = SalesStatsRepository::statements();
        QStringList ids;
        // The limit is the last parameter, after the range. The ids are collected during the same
        // pass, so the ranking statement does not have to run twice.
        qint64 seen = stepAll(stats.topSold, range + SqlArgs{limit}, &ids);
        if (ids.isEmpty()) {
            return seen;
        }
        QStringList marks;
        SqlArgs args = range;
        for (const QString& id : ids) {
            marks << u"?"_s;
            args << id;
        }
        // The closing bracket and the grouping are written out here, while perUser() takes its
        // tail from the repository. The alias `ri` has to match the one in the head statement.
        return seen
            + stepAll(stats.topReturnedHead + marks.join(u", "_s) + u") GROUP BY ri.product_id"_s, args);
    }
    // The overload without a leading flag belongs to the tab timings: it reads the balance list
    // without building records and returns a figure for the sink. The one that takes `byVolume`
    // first returns a page that can be compared.
    qint64 suppliers(const SqlArgs& range, int page, int size)
    {
        return stepAll(sql().suppliersByBalance, paged(range, page, size))
            + count(sql().suppliersWithBalanceCount, {});
    }

    bench::Statements statements;
};

// Items are compared in order, so two pages with the same rows in a different sequence are
// unequal. This holds the baseline to the exact ordering of the repository, ties included.
template <typename T> bool samePage(const PagedResult<T>& a, const PagedResult<T>& b)
{
    return a.items == b.items && a.total == b.total && a.page == b.page && a.pageSize == b.pageSize;
}

// The values bound here are samples that give each statement the number and order of parameters it
// has when it is measured.
void printPlans(Connection& c, const SqlArgs& range, const QDateTime& cutoff)
{
    // The format goes in front of the range because the bucketed statements take it as their first
    // parameter.
    const SqlArgs bucketed = SqlArgs{u"%Y-%m-%d"_s} + range;
    const SqlArgs page{50, 0};
    // Two ids are enough to show the plan of the per-user statements; they match the two
    // placeholders written between head and tail below and follow the range as in perUser().
    const SqlArgs users{u"cashier-0"_s, u"cashier-1"_s};
    bench::printPlan(c, "reports_customers_top", sql().customersByPurchases, range + page);
    bench::printPlan(c, "reports_customers_debt", sql().customersByDebt, range + page);
    bench::printPlan(c, "reports_customers_count", sql().activeCustomersCount);
    bench::printPlan(c, "reports_customer_debt", sql().customerDebt);
    bench::printPlan(c, "reports_expense_trend", sql().expenseTrend, bucketed);
    bench::printPlan(c, "reports_expenses_by_category", sql().expensesByCategory, range);
    bench::printPlan(c, "reports_valuation", sql().valuation, page);
    bench::printPlan(c, "reports_valuation_count", sql().valuationCount);
    // These are the three values that Baseline::valuation() makes from the search "pro", followed
    // by the page.
    bench::printPlan(c, "reports_valuation_search", sql().valuationSearch,
        SqlArgs{u"pro%"_s, u"%pro%"_s, u"pro"_s} + page);
    bench::printPlan(c, "reports_dead_stock", sql().deadStock, SqlArgs{dateParam(cutoff)} + page);
    bench::printPlan(c, "reports_dead_stock_count", sql().deadStockCount, {dateParam(cutoff)});
    bench::printPlan(c, "reports_movements_by_type", sql().movementsByType, range);
    bench::printPlan(c, "reports_stock_summary", sql().stockSummary);
    bench::printPlan(c, "reports_trend_sales", sql().trendSales, bucketed);
    bench::printPlan(c, "reports_trend_returns", sql().trendReturns, bucketed);
    bench::printPlan(c, "reports_cashier_count", sql().cashierCount, range);
    bench::printPlan(c, "reports_cashier_page", sql().cashierPage, range + page);
    bench::printPlan(
        c, "reports_cashier_profit", sql().cashierProfitHead + u"?, ?"_s + sql().cashierTail, range + users);
    bench::printPlan(c, "reports_cashier_reversal", sql().cashierReversalHead + u"?, ?"_s + sql().cashierTail,
        range + users);
    bench::printPlan(c, "reports_category_sales", sql().categorySales, range);
    bench::printPlan(c, "reports_category_refunds", sql().categoryRefunds, range);
}

// The supplier pages by balance and by volume, first and deep, and the total owed, on the
// generated purchases.
void measureSuppliers(const QString& folder, int divisor, const bench::MeasureOptions& options, qint64& sink)
{
    // The busiest day shrinks along with the totals, so a small run keeps about the same share of
    // purchases on the day that the ranges are built around.
    bench::PurchasesDatasetSize size;
    size.purchases /= divisor;
    size.suppliers /= divisor;
    size.busiestDayPurchases /= divisor;
    const bench::PurchasesDataset data = bench::cachedPurchasesDataset(size);
    const QString path = folder + u"/purchases.db"_s;
    // Works on a copy, so that switching the journal mode below changes a file in the temporary
    // folder and not the cached dataset.
    bench::copyDataset(data.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("# %d purchases from %d suppliers\n", data.purchases, size.suppliers);
    const QDate day = data.busiestDay;
    const QDateTime end(day, QTime(23, 59, 59, 999), Qt::UTC);
    struct Range {
        const char* name;
        QDateTime from;
    };
    // The three ranges end at the same moment and differ in their start: for a busiest day of 14
    // March they begin on 14 March, 1 March and 1 January. They are UTC periods, unlike the local
    // ones in run(). The plans below take the month by its index, 1, so the order matters.
    const Range ranges[] = {
        {"day", QDateTime(day, QTime(0, 0), Qt::UTC)},
        {"month", QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0), Qt::UTC)},
        {"year", QDateTime(QDate(day.year(), 1, 1), QTime(0, 0), Qt::UTC)},
    };
    const SqlArgs page{50, 0};
    bench::printPlan(c, "reports_suppliers_volume", sql().suppliersByVolume,
        SqlArgs{dateParam(ranges[1].from), dateParam(end)} + page);
    bench::printPlan(c, "reports_suppliers_balance", sql().suppliersByBalance,
        SqlArgs{dateParam(ranges[1].from), dateParam(end)} + page);
    bench::printPlan(c, "reports_suppliers_count", sql().activeSuppliersCount);
    bench::printPlan(c, "reports_owed_to_suppliers", sql().owedToSuppliers);

    // The baseline uses the handle of `c` itself, so both sides share one page cache and neither
    // gains from data that just the other has read.
    Baseline base(c.raw().getHandle());
    for (const Range& r : ranges) {
        const SqlArgs range{dateParam(r.from), dateParam(end)};
        for (const bool byVolume : {true, false}) {
            const PagedResult<SupplierReportRow> first
                = ReportsRepository::suppliersPage(c, byVolume, r.from, end, 1, 50);
            // A small scale may have a single page: it is measured once.
            const int deep = std::max(1, (first.total + 49) / 50 - 1);
            // The deep page is the one before the last, which is still a full page. Rounding up,
            // 2,000 rows make 40 pages and the deep one is 39; 60 rows make 2 pages, which gives
            // 1, and the list then holds the first page alone.
            const std::vector<int> pages = deep > 1 ? std::vector<int>{1, deep} : std::vector<int>{1};
            for (const int number : pages) {
                const std::string label = std::string(byVolume ? "reports_suppliersPage_volume_"
                                                               : "reports_suppliersPage_balance_")
                    + r.name + (number == 1 ? "_first" : "_deep");
                // Equality is checked before the timing starts, as a comparison of speeds means
                // nothing if the two sides return different rows. The total must be above 0
                // because two empty pages would also be equal.
                bench::require(first.total > 0
                        && samePage(ReportsRepository::suppliersPage(c, byVolume, r.from, end, number, 50),
                            base.suppliers(byVolume, range, number, 50)),
                    label);
                bench::measure(
                    label,
                    [&] {
                        // The total goes into the sink so that the call has a result that is used
                        // and cannot be optimised away.
                        sink += ReportsRepository::suppliersPage(c, byVolume, r.from, end, number, 50).total;
                    },
                    [&] { sink += base.suppliers(byVolume, range, number, 50).total; }, options);
            }
        }
    }
    bench::require(
        ReportsRepository::totalOwedToSuppliers(c) == base.owedToSuppliers(), "totalOwedToSuppliers");
    bench::measure(
        "reports_totalOwedToSuppliers", [&] { sink += ReportsRepository::totalOwedToSuppliers(c); },
        [&] { sink += base.owedToSuppliers(); }, options);
}

// The order of the setup matters: the temporary home and the database file must be in place before
// the service opens, and the clock must be set before the controller works out its ranges.
void measureScreen(const QString& dataset, const QDateTime& now)
{
    // Declared first, so it is destroyed last, after the service has been closed at the end of the
    // function.
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    bench::useAsServiceDatabase(dataset);
    {
        // The generator writes the current schema without recording its version; the service
        // would otherwise try to create it again.
        Connection copy(db.databasePath());
        copy.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    }
    // Opening is awaited here so that its cost does not fall into the first tab measured.
    awaitBlocking(db.database());
    // Holds the time at the end of the generated data; with the real date, "this month" and "this
    // year" could cover a period without a single sale.
    const StillClock clock(now);
    Clock::setCurrent(&clock);
    sqlite3* handle = nullptr;
    // The baseline has a read-only connection of its own to the service's file, so the two sides
    // do not share a page cache here, unlike in the repository measures.
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        // Lives in an inner block so that it and the controller are gone before the handle and the
        // service are closed: sqlite3_close refuses a connection that still has prepared
        // statements.
        Baseline base(handle);
        const bench::MeasureOptions timing{.samples = 9, .budgetMs = 4000, .minSamples = 1};
        qint64 sink = 0;
        ReportsController controller;
        struct Tab {
            const char* name;
            ReportTab tab;
        };
        const Tab tabs[] = {{"sales", ReportTab::sales}, {"profit", ReportTab::profit},
            {"inventory", ReportTab::inventory}, {"expenses", ReportTab::expenses},
            {"customers", ReportTab::customers}, {"suppliers", ReportTab::suppliers}};
        for (const ReportRangePreset preset : {ReportRangePreset::thisMonth, ReportRangePreset::thisYear}) {
            // The preset is set before the bounds and the bucket are asked for, and both come from
            // the controller, so the baseline queries the very range that the tab loads.
            controller.preset = preset;
            const char* period = preset == ReportRangePreset::thisMonth ? "month" : "year";
            const std::pair<QDateTime, QDateTime> bounds = controller.rangeBounds();
            const QDateTime from = bounds.first;
            const QDateTime to = bounds.second;
            const ReportBucket bucket = controller.bucketForRange();
            const SqlArgs range{dateParam(from), dateParam(to)};
            const SqlArgs bucketed = SqlArgs{bucketFormat(bucket)} + range;
            // These keys serve the baseline's profit trend and expense trend. The bounds are
            // turned to local time first because the buckets are local calendar periods.
            const QStringList keys = fillSeriesBuckets(bucket, from.toLocalTime(), to.toLocalTime(), {});
            for (const Tab& t : tabs) {
                controller.tab = t.tab;
                const std::string name = "reports_tab_" + std::string(t.name) + "_" + period;
                // Runs one tab's load to its end and then reads a figure from the controller.
                // Without the wait the timing would cover just the start of the load.
                const auto ours = [&] {
                    switch (t.tab) {
                    case ReportTab::sales:
                        awaitBlocking(controller.loadSalesTab());
                        sink += controller.netRevenue.value();
                        break;
                    case ReportTab::profit:
                        awaitBlocking(controller.loadProfitTab());
                        sink += controller.profitRevenue.value();
                        break;
                    case ReportTab::inventory:
                        awaitBlocking(controller.loadInventoryTab());
                        sink += controller.valuationTotal.value();
                        break;
                    case ReportTab::expenses:
                        awaitBlocking(controller.loadExpensesTab());
                        sink += controller.expensesTotal.value();
                        break;
                    case ReportTab::customers:
                        awaitBlocking(controller.loadCustomersTab());
                        sink += controller.customerTotal.value();
                        break;
                    case ReportTab::suppliers:
                        awaitBlocking(controller.loadSuppliersTab());
                        // The supplier total may be 0 on this database; the added 1 still moves
                        // the sink, and the baseline adds the same.
                        sink += controller.supplierTotal.value() + 1;
                        break;
                    }
                };
                // Runs the tab's statements one after another on a single connection. The results
                // of the two sides are not compared here, so a statement added to a tab has to be
                // added to its case by hand or the comparison becomes uneven.
                const auto baseline = [&] {
                    switch (t.tab) {
                    case ReportTab::sales:
                        // This is the heaviest case: four series statements, two for categories,
                        // up to two for top products and up to four for cashiers, twelve at most.
                        sink += base.series(bucketed) + base.revenueByCategory(range).size()
                            + base.topProducts(range, ReportsController::kTopProducts)
                            + base.cashiers(range, 1, ReportsController::kPageSize).total;
                        break;
                    case ReportTab::profit:
                        sink += base.salesTrend(bucketed, keys).size();
                        break;
                    // The empty search selects the unfiltered valuation, so this case makes four
                    // statements: the summary, the movements, one page and its count.
                    case ReportTab::inventory:
                        sink += base.stockSummary().productCount + base.movementsByType(range).size()
                            + base.valuation(1, ReportsController::kPageSize, QString()).total;
                        break;
                    case ReportTab::expenses:
                        sink += base.expensesByCategory(range).size()
                            + base.expenseTrend(bucketed, keys).size();
                        break;
                    case ReportTab::customers:
                        // The flag is false, so this is the list by debt; the list by purchases is
                        // measured by the export further down.
                        sink += base.customerDebt()
                            + base.customers(false, range, 1, ReportsController::kPageSize).total;
                        break;
                    case ReportTab::suppliers:
                        sink += base.owedToSuppliers()
                            + base.suppliers(range, 1, ReportsController::kPageSize) + 1;
                        break;
                    }
                };
                bench::measure(name, ours, baseline, timing);
            }
        }

        // The largest list: every active customer by purchase volume this year.
        controller.preset = ReportRangePreset::thisYear;
        // The tab and the list must be chosen before the document is built from the controller.
        // `topCustomers` corresponds to the `true` passed to the baseline's customers() below.
        controller.tab = ReportTab::customers;
        controller.topCustomers = true;
        const ReportDocument document = controller.buildDocument();
        const std::pair<QDateTime, QDateTime> year = controller.rangeBounds();
        const SqlArgs range{dateParam(year.first), dateParam(year.second)};
        // Filled by the measured read below and then reused for the PDF, so that the PDF figure
        // does not include reading the database.
        QList<ReportRow> rows;
        // Each of these takes tens of seconds a round: one round, after the tabs above have read
        // the same rows, is all the program can afford.
        const bench::MeasureOptions once{.samples = 1, .warmups = 0};
        bench::measure(
            "reports_export_customers_rows",
            [&] {
                rows = awaitBlocking(document.allRows());
                sink += rows.size();
            },
            [&] {
                // Stops on a short page or once the total is reached. The second test saves an
                // empty read when the rows divide evenly: 50,000 rows at 200 a page end with page
                // 250, while 450 rows end with page 3, which holds 50. The count runs again with
                // each page, as customers() always asks for it.
                const int size = ReportDocument::kExportPageSize;
                for (int page = 1;; ++page) {
                    const PagedResult<CustomerReportRow> read = base.customers(true, range, page, size);
                    sink += read.items.size();
                    if (read.items.size() < size || qint64{page} * size >= read.total) {
                        break;
                    }
                }
            },
            once);
        std::printf("# %d customers in the export\n", static_cast<int>(rows.size()));
        // Without rows the PDF below would be timed on an empty list and its figure would say
        // nothing.
        bench::require(!rows.isEmpty(), "customers exported");
        // The first document pays for loading the fonts: a page of the rows loads them untimed.
        sink += buildReportPdf(document, rows.mid(0, ReportDocument::kExportPageSize)).size();
        bench::measureOurs(
            "reports_export_customers_pdf", [&] { sink += buildReportPdf(document, rows).size(); }, once);
        const ReportExporter exporter;
        // The spreadsheet is built from the document and not from the rows already read, so
        // whatever reading it does is part of this figure.
        bench::measureOurs(
            "reports_export_customers_xlsx",
            [&] { sink += awaitBlocking(exporter.buildExcel(document)).size(); }, once);
        bench::require(sink != 0, "screen figures read");
    }
    sqlite3_close(handle);
    // The clock is a local object, so the global pointer to it has to be dropped before the
    // function returns.
    Clock::setCurrent(nullptr);
    awaitBlocking(db.close());
}

// Each operation goes through the same two steps: its result is checked against the baseline once,
// and then both sides are timed with the same arguments. The sink gathers a figure from each call.
int run()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const int divisor = reportsBenchScale();
    const bench::CachedSales sales = cachedReportsDataset(divisor);
    const QString path = dir.filePath(u"pos.db"_s);
    // The cached file itself must stay as generated, since measureScreen() makes its own copy from
    // the same path at the end.
    bench::copyDataset(sales.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("# scale 1/%d: %d sales lines\n", divisor, sales.data.saleItems);

    // The last day, month and year of the generated sales, as local calendar periods.
    const QDateTime now(QDate(2025, 12, 30), QTime(18, 0), Qt::UTC);
    // The day is taken in local time and can differ from the UTC one: 18:00 UTC on 30 December is
    // already 31 December at UTC+6. Month and year are derived from this local date.
    const QDate today = now.toLocalTime().date();
    const QDateTime end = endOfDay(now);
    struct Range {
        const char* name;
        QDateTime from;
        ReportBucket bucket;
    };
    // The bucket grows with the range, so a day is split into hours, a month into days and a year
    // into months. The month and the year start from noon of their first day, an hour that
    // daylight saving does not skip as it can midnight, and startOfDay() then moves back to the
    // day's beginning.
    const Range ranges[] = {
        {"day", startOfDay(now), ReportBucket::hour},
        {"month", startOfDay(QDateTime(QDate(today.year(), today.month(), 1), QTime(12, 0))),
            ReportBucket::day},
        {"year", startOfDay(QDateTime(QDate(today.year(), 1, 1), QTime(12, 0))), ReportBucket::month},
    };
    // Sixty days back from `now` is 31 October 2025, 18:00 UTC.
    const QDateTime cutoff = now.addDays(-60);
    printPlans(c, {dateParam(ranges[1].from), dateParam(end)}, cutoff);

    Baseline base(c.raw().getHandle());
    const bench::MeasureOptions quick{.samples = 15, .budgetMs = 3000, .minSamples = 1};
    qint64 sink = 0;
    // Joins the operation and the range into the measure's name: "salesTrend" and "day" give
    // "reports_salesTrend_day". The same name labels the equality check.
    auto name = [](const char* op, const char* range) { return "reports_" + std::string(op) + "_" + range; };

    for (const Range& r : ranges) {
        const QDateTime from = r.from;
        const ReportBucket bucket = r.bucket;
        const SqlArgs range{dateParam(from), dateParam(end)};
        const SqlArgs bucketed = SqlArgs{bucketFormat(bucket)} + range;
        // The same keys go to the repository and to the baseline, so both fill the same empty
        // buckets and the trends can be compared point by point.
        const QStringList keys = fillSeriesBuckets(bucket, from.toLocalTime(), end.toLocalTime(), {});

        const auto cashiers = ReportsRepository::salesByCashier(c, from, end, 1, 50);
        bench::require(samePage(cashiers, base.cashiers(range, 1, 50)), name("salesByCashier", r.name));
        bench::measure(
            name("salesByCashier", r.name),
            [&] { sink += ReportsRepository::salesByCashier(c, from, end, 1, 50).total; },
            [&] { sink += base.cashiers(range, 1, 50).total; }, quick);

        bench::require(
            ReportsRepository::salesTrend(c, bucket, from, end, keys) == base.salesTrend(bucketed, keys),
            name("salesTrend", r.name));
        bench::measure(
            name("salesTrend", r.name),
            [&] { sink += ReportsRepository::salesTrend(c, bucket, from, end, keys).size(); },
            [&] { sink += base.salesTrend(bucketed, keys).size(); }, quick);

        bench::require(
            ReportsRepository::expenseTrend(c, bucket, from, end, keys) == base.expenseTrend(bucketed, keys),
            name("expenseTrend", r.name));
        bench::measure(
            name("expenseTrend", r.name),
            [&] { sink += ReportsRepository::expenseTrend(c, bucket, from, end, keys).size(); },
            [&] { sink += base.expenseTrend(bucketed, keys).size(); }, quick);

        bench::require(ReportsRepository::expensesByCategory(c, from, end) == base.expensesByCategory(range),
            name("expensesByCategory", r.name));
        bench::measure(
            name("expensesByCategory", r.name),
            [&] { sink += ReportsRepository::expensesByCategory(c, from, end).size(); },
            [&] { sink += base.expensesByCategory(range).size(); }, quick);

        bench::require(ReportsRepository::movementsByType(c, from, end) == base.movementsByType(range),
            name("movementsByType", r.name));
        bench::measure(
            name("movementsByType", r.name),
            [&] { sink += ReportsRepository::movementsByType(c, from, end).size(); },
            [&] { sink += base.movementsByType(range).size(); }, quick);

        bench::require(ReportsRepository::revenueByCategory(c, from, end) == base.revenueByCategory(range),
            name("revenueByCategory", r.name));
        bench::measure(
            name("revenueByCategory", r.name),
            [&] { sink += ReportsRepository::revenueByCategory(c, from, end).size(); },
            [&] { sink += base.revenueByCategory(range).size(); }, quick);

        for (const bool top : {true, false}) {
            const PagedResult<CustomerReportRow> first
                = ReportsRepository::customersPage(c, top, from, end, 1, 50);
            // A deep page shows what the offset costs, as SQLite has to step over the rows before
            // it: in a list of 50,000 the deep page is 999 and 49,900 rows are skipped.
            const int deep = std::max(1, (first.total + 49) / 50 - 1);
            for (const int page : {1, deep}) {
                const std::string label = name(top ? "customersPage_top" : "customersPage_debt", r.name)
                    + (page == 1 ? "_first" : "_deep");
                bench::require(samePage(ReportsRepository::customersPage(c, top, from, end, page, 50),
                                   base.customers(top, range, page, 50)),
                    label);
                bench::measure(
                    label,
                    [&] { sink += ReportsRepository::customersPage(c, top, from, end, page, 50).total; },
                    [&] { sink += base.customers(top, range, page, 50).total; }, quick);
            }
        }
    }

    // From here on the figures do not depend on the range, so they are measured once, outside the
    // loop.
    bench::require(ReportsRepository::totalCustomerDebt(c) == base.customerDebt(), "totalCustomerDebt");
    bench::measure(
        "reports_totalCustomerDebt", [&] { sink += ReportsRepository::totalCustomerDebt(c); },
        [&] { sink += base.customerDebt(); }, quick);
    bench::require(ReportsRepository::stockSummary(c) == base.stockSummary(), "stockSummary");
    bench::measure(
        "reports_stockSummary", [&] { sink += ReportsRepository::stockSummary(c).productCount; },
        [&] { sink += base.stockSummary().productCount; }, quick);
    // The empty search and the typed one use different statements, for the page as well as for the
    // count, so both are measured.
    for (const QString& search : {QString(), u"Product 00"_s}) {
        const PagedResult<StockValuationRow> first
            = ReportsRepository::inventoryValuationPage(c, 1, 50, search);
        const int deep = std::max(1, (first.total + 49) / 50 - 1);
        for (const int page : {1, deep}) {
            const std::string label = std::string(search.isEmpty() ? "reports_inventoryValuationPage"
                                                                   : "reports_inventoryValuationPage_search")
                + (page == 1 ? "_first" : "_deep");
            // The total must be above 0, or a search that matched nothing would pass as two equal
            // empty pages.
            bench::require(samePage(ReportsRepository::inventoryValuationPage(c, page, 50, search),
                               base.valuation(page, 50, search))
                    && first.total > 0,
                label);
            bench::measure(
                label, [&] { sink += ReportsRepository::inventoryValuationPage(c, page, 50, search).total; },
                [&] { sink += base.valuation(page, 50, search).total; }, quick);
        }
    }
    {
        // This list depends on the cut-off and not on a range. Its size is printed, so a reader
        // can see how many rows the two pages were taken from.
        const PagedResult<DeadStockRow> first = ReportsRepository::deadStockPage(c, cutoff, 1, 50);
        const int deep = std::max(1, (first.total + 49) / 50 - 1);
        std::printf("# %d items without a sale since the cut-off\n", first.total);
        for (const int page : {1, deep}) {
            const std::string label = std::string("reports_deadStockPage") + (page == 1 ? "_first" : "_deep");
            bench::require(samePage(ReportsRepository::deadStockPage(c, cutoff, page, 50),
                               base.deadStock(cutoff, page, 50)),
                label);
            bench::measure(
                label, [&] { sink += ReportsRepository::deadStockPage(c, cutoff, page, 50).total; },
                [&] { sink += base.deadStock(cutoff, page, 50).total; }, quick);
        }
    }
    // Adds to the same sink, which is checked right after it; measureScreen() keeps and checks one
    // of its own.
    measureSuppliers(dir.path(), divisor, quick, sink);
    bench::require(sink != 0, "figures read");
    measureScreen(sales.path, now);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    // Fonts and the PDF writer need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Must come before the application object is created, as that is when Qt chooses its
        // platform plugin. A platform already set in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Has to stay alive for the whole run, since the PDF export at the very end still needs it.
    QGuiApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
