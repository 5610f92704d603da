/*
 * Reads the figures of the reports: SQL constants at the top, small helpers that run them, then
 * functions that work on a given connection, and last the coroutines that hand those functions to
 * db().run. The paged lists, apart from the cashiers', use a statement built by pageOf and a count
 * statement with the same filter. Trends, cashier profits and category revenues need several
 * queries, which are merged in memory by bucket, user id or category. Placeholders are bound by
 * position, so the argument lists must follow the order of the question marks in the joined text.
 */
#include "reports/reports_repository.h"

#include "core/clock.h"
#include "reports/series_buckets.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

// A unary plus on a grouped or filtered column below keeps the planner on the range of an index
// of the time column: without it, it would rather walk a whole index on that column (suppliers,
// customers, users, categories, movement types) to spare a sort of the few groups.
namespace {

// Pasted straight after IN in the sales statements, so it has to be a complete parenthesised list.
// Namespace-scope strings are built from top to bottom, so this one must stay above the constants
// that join it.
const QString kCounted = countedSalesStatuses();

// The page's own two placeholders come last, after those of the select and of the filter; readPage
// appends its arguments to match.
QString pageOf(const QString& select, const QString& where, const QString& order)
{
    return select + u" WHERE "_s + where + u" ORDER BY "_s + order + u" LIMIT ? OFFSET ?"_s;
}

// --- suppliers and customers ---

const QString kSupplierVolume
    = u"SELECT supplier_id, SUM(total) AS total, COUNT(*) AS cnt FROM purchases "
      u"WHERE created_at >= ? AND created_at <= ? AND status = 'received' AND +supplier_id IS NOT NULL "
      u"GROUP BY +supplier_id"_s;
// Purchases are summed per supplier before the join, so a supplier keeps one row: a balance of 900
// with received purchases of 300 and 200 gives balance 900, total 500, count 2. The left join
// keeps suppliers without purchases, with zeros. The two range placeholders sit in the subquery
// and so come before the page's.
const QString kSupplierSelect
    = u"SELECT s.id AS id, s.name AS name, s.phone AS phone, s.balance AS balance, "
      u"COALESCE(v.total, 0) AS purchase_total, COALESCE(v.cnt, 0) AS purchase_count "
      u"FROM suppliers s LEFT JOIN ("_s
    + kSupplierVolume + u") v ON v.supplier_id = s.id"_s;
const QString kActiveSuppliers = u"s.is_active = 1"_s;
// The same condition is written out again, without the alias, in owedToSuppliers; the list and the
// sum agree only while both are alike.
const QString kOwingSuppliers = u"s.is_active = 1 AND s.balance > 0"_s;

const QString kCustomerVolume = u"SELECT customer_id, SUM(total) AS total, COUNT(*) AS cnt FROM sales "
                                u"WHERE created_at >= ? AND created_at <= ? AND status IN "_s
    + kCounted + u" AND +customer_id IS NOT NULL GROUP BY +customer_id"_s;
// Built like the supplier select: sales are grouped first, so the debt and limit are not repeated
// per sale, and a customer who bought nothing in the range stays with zeros.
const QString kCustomerSelect
    = u"SELECT c.id AS id, c.name AS name, c.phone AS phone, c.credit_balance AS credit_balance, "
      u"c.credit_limit AS credit_limit, COALESCE(v.total, 0) AS purchase_total, "
      u"COALESCE(v.cnt, 0) AS purchase_count FROM customers c LEFT JOIN ("_s
    + kCustomerVolume + u") v ON v.customer_id = c.id"_s;
const QString kActiveCustomers = u"c.is_active = 1"_s;
const QString kIndebtedCustomers = u"c.is_active = 1 AND c.credit_balance > 0"_s;

// --- expenses ---

const QString kExpenseTrend = u"SELECT strftime(?, expense_date, 'localtime') AS bucket, "
                              u"COALESCE(SUM(amount), 0) AS total FROM expenses "
                              u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ? "
                              u"GROUP BY bucket"_s;
// The left join keeps expenses whose category row is missing, and grouping by the expense's own
// column keeps their groups apart by id even though the names are NULL.
const QString kExpensesByCategory
    = u"SELECT e.expense_category_id AS category_id, ec.name AS name, "
      u"COALESCE(SUM(e.amount), 0) AS total, COUNT(*) AS cnt "
      u"FROM expenses e LEFT JOIN expense_categories ec ON ec.id = e.expense_category_id "
      u"WHERE e.is_active = 1 AND e.expense_date >= ? AND e.expense_date <= ? "
      u"GROUP BY +e.expense_category_id ORDER BY total DESC"_s;

// --- stock ---

const QString kValuationSelect
    = u"SELECT s.product_id AS product_id, s.variant_id AS variant_id, s.product_name AS product_name, "
      u"s.variant_name AS variant_name, s.stock_qty AS stock_qty, s.unit AS unit, "
      u"s.cost_price AS cost_price, s.sale_price AS sale_price, c.name AS category_name "
      u"FROM stock_items s LEFT JOIN categories c ON c.id = s.category_id"_s;
// The ids at the end settle ties between equal values and names; without a full order, LIMIT and
// OFFSET could show an item on two pages or on none.
const QString kValuationOrder = u"(s.stock_qty * s.cost_price) DESC, s.product_name ASC, "
                                u"s.variant_name ASC, s.product_id ASC, s.variant_id ASC"_s;
const QString kActiveItems = u"s.is_active = 1"_s;
// The brackets matter: AND binds tighter than OR, so without them an inactive item with a matching
// variant name or barcode would be found.
const QString kValuationSearch = kActiveItems + u" AND ("_s + BaseRepository::likeMatch(u"s.product_name"_s)
    + u" OR "_s + BaseRepository::likeMatch(u"s.variant_name"_s) + u" OR s.barcode = ?)"_s;

// The same one-row search of the item's own journal either way, backwards from its newest row.
const QString kLastSale
    = u"CASE WHEN s.variant_id IS NULL THEN (SELECT MAX(sm.created_at) FROM stock_movements sm "
      u"WHERE sm.product_id = s.product_id AND +sm.type = 'sale') "
      u"ELSE (SELECT MAX(sm.created_at) FROM stock_movements sm "
      u"WHERE sm.variant_id = s.variant_id AND +sm.type = 'sale') END"_s;
// An item without a sale has a NULL last sale, and a comparison with NULL would drop it, hence the
// COALESCE. The comparison is strict, so an item sold exactly at the cut-off is not listed.
const QString kDeadFilter
    = u"s.is_active = 1 AND s.stock_qty > 0 AND COALESCE("_s + kLastSale + u", '') < ?"_s;
// Repeats the expression of the filter, so the time shown is the one that was tested. The value is
// rounded per item: 2.5 pieces at 333 are 832.5 and become 833.
const QString kDeadSelect
    = u"SELECT s.product_id AS product_id, s.variant_id AS variant_id, s.product_name AS product_name, "
      u"s.variant_name AS variant_name, s.stock_qty AS stock_qty, s.unit AS unit, "
      u"CAST(ROUND(s.stock_qty * s.cost_price) AS INTEGER) AS cost_value, "_s
    + kLastSale + u" AS last_sold FROM stock_items s"_s;
const QString kDeadOrder
    = u"cost_value DESC, s.product_name ASC, s.variant_name ASC, s.product_id ASC, s.variant_id ASC"_s;

// The CHECK on type allows exactly these, so the list keeps every row and lets the (type,
// created_at) index serve the range, one stretch per type, already grouped.
const QString kMovementsByType
    = u"SELECT type, COUNT(*) AS cnt, COALESCE(SUM(CASE WHEN qty > 0 THEN qty ELSE 0 END), 0) AS qty_in, "
      u"COALESCE(SUM(CASE WHEN qty < 0 THEN -qty ELSE 0 END), 0) AS qty_out FROM stock_movements "
      u"WHERE type IN ('in', 'out', 'transfer', 'adjustment', 'damage', 'sale', 'purchase', 'return') "
      u"AND created_at >= ? AND created_at <= ? GROUP BY type ORDER BY cnt DESC"_s;

// A plain item counts as one product and the variants of one product count once together: two
// plain items and one product with three variants make 3. Values are rounded per item before they
// are summed, so two items worth 50.5 each give 102, not 101. COALESCE gives zero when no item is
// active, as SUM over no rows is NULL.
const QString kStockSummary
    = u"SELECT COALESCE(SUM(CASE WHEN variant_id IS NULL THEN 1 ELSE 0 END), 0) "
      u"+ COUNT(DISTINCT CASE WHEN variant_id IS NOT NULL THEN product_id END) AS products, "
      u"COALESCE(SUM(stock_qty), 0) AS units, "
      u"COALESCE(SUM(CAST(ROUND(stock_qty * cost_price) AS INTEGER)), 0) AS cost_value, "
      u"COALESCE(SUM(CAST(ROUND(stock_qty * sale_price) AS INTEGER)), 0) AS retail_value "
      u"FROM stock_items WHERE is_active = 1"_s;

// --- sales ---

const QString kTrendSales = u"SELECT strftime(?, s.created_at, 'localtime') AS bucket, "
                            u"COALESCE(SUM(si.line_total), 0) AS revenue, "
                            u"COALESCE(SUM(CAST(ROUND(si.cost_price * si.qty) AS INTEGER)), 0) AS cogs "
                            u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
                            u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" GROUP BY bucket"_s;
// The date of the return picks the bucket, so goods sold in May and returned in June lower June.
// The cost taken back uses the cost price kept on the sale line: one of three pieces at 400
// returned gives 400.
const QString kTrendReturns
    = u"SELECT strftime(?, r.created_at, 'localtime') AS bucket, COALESCE(SUM(ri.line_total), 0) AS refund, "
      u"COALESCE(SUM(CAST(ROUND(si.cost_price * ri.qty) AS INTEGER)), 0) AS cogs_back "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id "
      u"JOIN sale_items si ON si.id = ri.sale_item_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ? GROUP BY bucket"_s;

// Has to keep the range and the status filter of kCashierPage, or the total would not fit the
// pages.
const QString kCashierCount = u"SELECT COUNT(DISTINCT +user_id) AS cnt FROM sales "
                              u"WHERE created_at >= ? AND created_at <= ? AND status IN "_s
    + kCounted;
// A user stored without a full name is shown by the user name.
const QString kCashierPage
    = u"SELECT s.user_id AS user_id, COALESCE(NULLIF(u.full_name, ''), u.username) AS name, "
      u"COUNT(*) AS cnt, COALESCE(SUM(s.total), 0) AS revenue "
      u"FROM sales s LEFT JOIN users u ON u.id = s.user_id "
      u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" GROUP BY +s.user_id ORDER BY revenue DESC, s.user_id ASC LIMIT ? OFFSET ?"_s;
// The page's users lead into the (user_id, created_at) index: one range of the period per user.
const QString kCashierProfitHead
    = u"SELECT s.user_id AS user_id, "
      u"COALESCE(SUM(si.line_total - CAST(ROUND(si.cost_price * si.qty) AS INTEGER)), 0) AS amount "
      u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
      u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" AND s.user_id IN ("_s;
// Return lines are reached only through their returns, so the returns' range leads here.
const QString kCashierReversalHead
    = u"SELECT s.user_id AS user_id, "
      u"COALESCE(SUM(ri.line_total - CAST(ROUND(si.cost_price * ri.qty) AS INTEGER)), 0) AS amount "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id "
      u"JOIN sale_items si ON si.id = ri.sale_item_id JOIN sales s ON s.id = si.sale_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ? AND +s.user_id IN ("_s;
// Closes the bracket that both heads leave open after IN; perUser writes the placeholders in
// between.
const QString kCashierTail = u") GROUP BY s.user_id"_s;

// The category is read from the product as it is now, not from the sale line, so moving a product
// to another category moves its past revenue too.
const QString kCategorySales = u"SELECT p.category_id AS category_id, c.name AS name, "
                               u"COALESCE(SUM(si.line_total), 0) AS revenue "
                               u"FROM sale_items si JOIN sales s ON s.id = si.sale_id "
                               u"JOIN products p ON p.id = si.product_id "
                               u"LEFT JOIN categories c ON c.id = p.category_id "
                               u"WHERE s.created_at >= ? AND s.created_at <= ? AND s.status IN "_s
    + kCounted + u" GROUP BY +p.category_id, c.name"_s;
const QString kCategoryRefunds
    = u"SELECT p.category_id AS category_id, COALESCE(SUM(ri.line_total), 0) AS refund "
      u"FROM return_items ri JOIN returns r ON r.id = ri.return_id "
      u"JOIN products p ON p.id = ri.product_id "
      u"WHERE r.created_at >= ? AND r.created_at <= ? GROUP BY +p.category_id"_s;

SqlArgs rangeArgs(const QDateTime& from, const QDateTime& to)
{
    return {dateParam(from), dateParam(to)};
}

int countOf(Connection& c, const QString& sql, const SqlArgs& args)
{
    Result result = c.select(sql, args);
    return static_cast<int>(BaseRepository::firstIntOrZero(result, u"cnt"));
}

qint64 amountOf(Connection& c, const QString& sql)
{
    Result result = c.select(sql);
    return BaseRepository::firstIntOrZero(result, u"amount");
}

// The rows of a page statement whose arguments end with the page's size and offset, and the
// total of its count statement.
template <typename T>
PagedResult<T> readPage(Connection& c, const QString& rows, const QString& count, const SqlArgs& rowArgs,
    const SqlArgs& countArgs, int page, int pageSize)
{
    PagedResult<T> out;
    // Clamped first, so the offset is computed from the same values that the result reports back.
    out.page = BaseRepository::clampPage(page);
    out.pageSize = BaseRepository::clampPageSize(pageSize);
    SqlArgs args = rowArgs;
    args << out.pageSize << BaseRepository::pageOffset(out.page, out.pageSize);
    out.items = c.select(rows, args).all<T, RecordReader<T>>();
    out.total = countOf(c, count, countArgs);
    return out;
}

// bucket → the named columns of a grouped query.
QHash<QString, std::pair<qint64, qint64>> byBucket(
    Connection& c, const QString& sql, const SqlArgs& args, QStringView first, QStringView second = {})
{
    // The grouping gives one row per bucket, so no insert replaces another. A bucket without rows
    // is simply absent, and value() then yields a pair of zeros to the callers.
    QHash<QString, std::pair<qint64, qint64>> values;
    Result result = c.select(sql, args);
    const int bucket = result.column(u"bucket");
    const int a = result.column(first);
    // Without a second column the index is -1 and the second number stays 0, as for the expenses.
    const int b = second.isEmpty() ? -1 : result.column(second);
    while (result.next()) {
        const Row& row = result.row();
        values.insert(row.text(bucket), {row.int64(a), b < 0 ? 0 : row.int64(b)});
    }
    return values;
}

// user id → the amount of a grouped query over the given users.
QHash<QString, qint64> perUser(
    Connection& c, const QString& head, const SqlArgs& range, const QStringList& users)
{
    // The range placeholders stand in the head before the list, so the ids are added after them:
    // three users give "?, ?, ?" and five arguments.
    SqlArgs args = range;
    QStringList marks;
    for (const QString& id : users) {
        marks << u"?"_s;
        args << id;
    }
    QHash<QString, qint64> values;
    Result result = c.select(head + marks.join(u", "_s) + kCashierTail, args);
    const int user = result.column(u"user_id");
    const int amount = result.column(u"amount");
    while (result.next()) {
        values.insert(result.row().text(user), result.row().int64(amount));
    }
    return values;
}

} // namespace

// Gathers the statement texts, built once at the first call and then shared by reference. That
// call has to come after the constants above are built, so not during static initialisation.
const ReportsRepository::Statements& ReportsRepository::statements()
{
    // Designated initialisers must keep the order in which Statements declares its fields.
    static const Statements all{
        .suppliersByBalance
        = pageOf(kSupplierSelect, kOwingSuppliers, u"s.balance DESC, s.name ASC, s.id ASC"_s),
        .suppliersByVolume
        = pageOf(kSupplierSelect, kActiveSuppliers, u"purchase_total DESC, s.name ASC, s.id ASC"_s),
        .suppliersWithBalanceCount = u"SELECT COUNT(*) AS cnt FROM suppliers s WHERE "_s + kOwingSuppliers,
        .activeSuppliersCount = u"SELECT COUNT(*) AS cnt FROM suppliers s WHERE "_s + kActiveSuppliers,
        .owedToSuppliers = u"SELECT COALESCE(SUM(balance), 0) AS amount FROM suppliers "
                           u"WHERE is_active = 1 AND balance > 0"_s,
        .customersByDebt
        = pageOf(kCustomerSelect, kIndebtedCustomers, u"c.credit_balance DESC, c.name ASC, c.id ASC"_s),
        .customersByPurchases
        = pageOf(kCustomerSelect, kActiveCustomers, u"purchase_total DESC, c.name ASC, c.id ASC"_s),
        .customersInDebtCount = u"SELECT COUNT(*) AS cnt FROM customers c WHERE "_s + kIndebtedCustomers,
        .activeCustomersCount = u"SELECT COUNT(*) AS cnt FROM customers c WHERE "_s + kActiveCustomers,
        .customerDebt = u"SELECT COALESCE(SUM(credit_balance), 0) AS amount FROM customers "
                        u"WHERE is_active = 1 AND credit_balance > 0"_s,
        .expenseTrend = kExpenseTrend,
        .expensesByCategory = kExpensesByCategory,
        .valuation = pageOf(kValuationSelect, kActiveItems, kValuationOrder),
        .valuationCount = u"SELECT COUNT(*) AS cnt FROM stock_items s WHERE "_s + kActiveItems,
        .valuationSearch = pageOf(kValuationSelect, kValuationSearch, kValuationOrder),
        .valuationSearchCount = u"SELECT COUNT(*) AS cnt FROM stock_items s WHERE "_s + kValuationSearch,
        .deadStock = pageOf(kDeadSelect, kDeadFilter, kDeadOrder),
        .deadStockCount = u"SELECT COUNT(*) AS cnt FROM stock_items s WHERE "_s + kDeadFilter,
        .movementsByType = kMovementsByType,
        .stockSummary = kStockSummary,
        .trendSales = kTrendSales,
        .trendReturns = kTrendReturns,
        .cashierCount = kCashierCount,
        .cashierPage = kCashierPage,
        .cashierProfitHead = kCashierProfitHead,
        .cashierReversalHead = kCashierReversalHead,
        .cashierTail = kCashierTail,
        .categorySales = kCategorySales,
        .categoryRefunds = kCategoryRefunds,
    };
    return all;
}

// byVolume switches the rows and their count together, since the two lists cover different
// suppliers. The range does not decide who is listed; it sets the purchase figures, and with them
// the order by volume. The count statements have no placeholder, hence the empty argument list.
PagedResult<SupplierReportRow> ReportsRepository::suppliersPage(
    Connection& c, bool byVolume, const QDateTime& from, const QDateTime& to, int page, int pageSize)
{
    const Statements& sql = statements();
    return readPage<SupplierReportRow>(c, byVolume ? sql.suppliersByVolume : sql.suppliersByBalance,
        byVolume ? sql.activeSuppliersCount : sql.suppliersWithBalanceCount, rangeArgs(from, to), {}, page,
        pageSize);
}

qint64 ReportsRepository::totalOwedToSuppliers(Connection& c)
{
    return amountOf(c, statements().owedToSuppliers);
}

// Works like suppliersPage: the top list takes every active customer, even one without purchases
// in the range, the other only active ones with a debt above zero.
PagedResult<CustomerReportRow> ReportsRepository::customersPage(
    Connection& c, bool topCustomers, const QDateTime& from, const QDateTime& to, int page, int pageSize)
{
    const Statements& sql = statements();
    return readPage<CustomerReportRow>(c, topCustomers ? sql.customersByPurchases : sql.customersByDebt,
        topCustomers ? sql.activeCustomersCount : sql.customersInDebtCount, rangeArgs(from, to), {}, page,
        pageSize);
}

// Sums over indebted customers only, so a negative balance of another customer does not lower the
// figure.
qint64 ReportsRepository::totalCustomerDebt(Connection& c)
{
    return amountOf(c, statements().customerDebt);
}

// The keys decide the length and order of the result: a key without expenses gets 0, and a bucket
// not among the keys is dropped. bucketFormat must therefore yield the very text of the keys, in
// local time as the statement converts it.
QList<ExpenseTrendPoint> ReportsRepository::expenseTrend(
    Connection& c, ReportBucket bucket, const QDateTime& from, const QDateTime& to, const QStringList& keys)
{
    const auto totals
        = byBucket(c, kExpenseTrend, {bucketFormat(bucket), dateParam(from), dateParam(to)}, u"total");
    QList<ExpenseTrendPoint> out;
    out.reserve(keys.size());
    for (const QString& key : keys) {
        out.append({key, totals.value(key).first});
    }
    return out;
}

QList<ExpenseByCategoryRow> ReportsRepository::expensesByCategory(
    Connection& c, const QDateTime& from, const QDateTime& to)
{
    return c.select(kExpensesByCategory, rangeArgs(from, to))
        .all<ExpenseByCategoryRow, RecordReader<ExpenseByCategoryRow>>();
}

// A blank search takes the plain statements, which have no placeholder before the page's; any
// other text uses the search pair.
PagedResult<StockValuationRow> ReportsRepository::inventoryValuationPage(
    Connection& c, int page, int pageSize, const QString& search)
{
    const Statements& sql = statements();
    const QString text = search.trimmed();
    if (text.isEmpty()) {
        return readPage<StockValuationRow>(c, sql.valuation, sql.valuationCount, {}, {}, page, pageSize);
    }
    // The wildcards are added after escaping, so that they stay wildcards. The barcode is compared
    // with = and gets the unescaped text.
    const QString escaped = escapeLike(text);
    const SqlArgs args{escaped + u'%', u'%' + escaped + u'%', text};
    return readPage<StockValuationRow>(
        c, sql.valuationSearch, sql.valuationSearchCount, args, args, page, pageSize);
}

PagedResult<DeadStockRow> ReportsRepository::deadStockPage(
    Connection& c, const QDateTime& cutoff, int page, int pageSize)
{
    const Statements& sql = statements();
    // The cut-off is the only placeholder of the filter, which rows and count share, so one list
    // serves both.
    const SqlArgs args{dateParam(cutoff)};
    return readPage<DeadStockRow>(c, sql.deadStock, sql.deadStockCount, args, args, page, pageSize);
}

QList<MovementTypeRow> ReportsRepository::movementsByType(
    Connection& c, const QDateTime& from, const QDateTime& to)
{
    return c.select(kMovementsByType, rangeArgs(from, to))
        .all<MovementTypeRow, RecordReader<MovementTypeRow>>();
}

ReportStockSummary ReportsRepository::stockSummary(Connection& c)
{
    Result result = c.select(kStockSummary);
    const int products = result.column(u"products");
    const int units = result.column(u"units");
    const int cost = result.column(u"cost_value");
    const int retail = result.column(u"retail_value");
    if (!result.next()) {
        return {};
    }
    const Row& row = result.row();
    return {row.int64(products), row.real(units), row.int64(cost), row.int64(retail)};
}

// Runs three grouped queries over the same range and joins them by key. Sales and returns are
// queried apart because a return belongs to the period in which it was made, which need not be
// that of its sale.
QList<ProfitTrendPoint> ReportsRepository::salesTrend(
    Connection& c, ReportBucket bucket, const QDateTime& from, const QDateTime& to, const QStringList& keys)
{
    const SqlArgs args{bucketFormat(bucket), dateParam(from), dateParam(to)};
    const auto sales = byBucket(c, kTrendSales, args, u"revenue", u"cogs");
    const auto returns = byBucket(c, kTrendReturns, args, u"refund", u"cogs_back");
    const auto expenses = byBucket(c, kExpenseTrend, args, u"total");
    QList<ProfitTrendPoint> out;
    out.reserve(keys.size());
    for (const QString& key : keys) {
        const auto sold = sales.value(key);
        const auto back = returns.value(key);
        // Sales of 10000 at a cost of 6000, with 1500 refunded and 900 of cost taken back, give
        // 8500 and 5100. The expenses are passed on beside them, not subtracted here.
        out.append({key, sold.first - back.first, sold.second - back.second, expenses.value(key).first});
    }
    return out;
}

// Reads the page of cashiers first and then their profits, in two queries limited to the users of
// that page. Sale lines are left out of the page query because joining them would repeat a sale's
// total for each of its lines.
PagedResult<CashierSalesRow> ReportsRepository::salesByCashier(
    Connection& c, const QDateTime& from, const QDateTime& to, int page, int pageSize)
{
    const SqlArgs range = rangeArgs(from, to);
    PagedResult<CashierSalesRow> out;
    out.page = clampPage(page);
    out.pageSize = clampPageSize(pageSize);
    out.total = countOf(c, kCashierCount, range);

    QStringList users;
    {
        SqlArgs args = range;
        args << out.pageSize << pageOffset(out.page, out.pageSize);
        Result result = c.select(kCashierPage, args);
        const int user = result.column(u"user_id");
        const int name = result.column(u"name");
        const int count = result.column(u"cnt");
        const int revenue = result.column(u"revenue");
        while (result.next()) {
            const Row& row = result.row();
            // users and out.items grow together, so the same index means the same cashier in the
            // loop below.
            users << row.text(user);
            out.items.append({row.optionalText(name), row.int64(count), row.int64(revenue), 0});
        }
    }
    // A page past the end keeps its total; the return also avoids a statement with an empty IN
    // list.
    if (users.isEmpty()) {
        return out;
    }
    const QHash<QString, qint64> profit = perUser(c, kCashierProfitHead, range, users);
    const QHash<QString, qint64> reversal = perUser(c, kCashierReversalHead, range, users);
    for (qsizetype i = 0; i < users.size(); ++i) {
        // A cashier missing from either map counts as 0 there: 3000 earned and 800 reversed leave
        // 2200.
        out.items[i].profit = profit.value(users.at(i)) - reversal.value(users.at(i));
    }
    return out;
}

// Reads the refunds into a map before the sales, so that each category row can be reduced as it is
// read. Sales and refunds are matched by id rather than name, so two categories of the same name
// stay apart.
QList<CategorySalesRow> ReportsRepository::revenueByCategory(
    Connection& c, const QDateTime& from, const QDateTime& to)
{
    const SqlArgs range = rangeArgs(from, to);
    // Keyed by the category id, the uncategorised products under a key no id has.
    auto keyOf = [](const Row& row, int column) {
        const std::optional<QString> id = row.optionalText(column);
        return id ? u'c' + *id : u"-"_s;
    };
    QHash<QString, qint64> refunds;
    {
        Result result = c.select(kCategoryRefunds, range);
        const int category = result.column(u"category_id");
        const int refund = result.column(u"refund");
        while (result.next()) {
            refunds.insert(keyOf(result.row(), category), result.row().int64(refund));
        }
    }
    QList<CategorySalesRow> rows;
    {
        Result result = c.select(kCategorySales, range);
        const int category = result.column(u"category_id");
        const int name = result.column(u"name");
        const int revenue = result.column(u"revenue");
        while (result.next()) {
            const Row& row = result.row();
            rows.append({row.optionalText(name), row.int64(revenue) - refunds.value(keyOf(row, category))});
        }
    }
    // Sorted here because the order depends on the net figure: 900 less 300 falls behind 700 with
    // no refund. Equal figures keep the order of the query.
    std::stable_sort(rows.begin(), rows.end(),
        [](const CategorySalesRow& a, const CategorySalesRow& b) { return a.revenue > b.revenue; });
    return rows;
}

// The parameters are taken by value and copied into the lambda, since the body may still need them
// after the caller's own objects are gone. The Connection argument in the inner call selects the
// overload above.
QCoro::Task<PagedResult<SupplierReportRow>> ReportsRepository::suppliersPage(
    bool byVolume, QDateTime from, QDateTime to, int page, int pageSize) const
{
    co_return co_await db().run(
        [=](Connection& c) { return suppliersPage(c, byVolume, from, to, page, pageSize); });
}

// The lambda captures nothing, as the overload it calls is static and needs only the connection.
QCoro::Task<qint64> ReportsRepository::totalOwedToSuppliers() const
{
    co_return co_await db().run([](Connection& c) { return totalOwedToSuppliers(c); });
}

QCoro::Task<PagedResult<CustomerReportRow>> ReportsRepository::customersPage(
    bool topCustomers, QDateTime from, QDateTime to, int page, int pageSize) const
{
    co_return co_await db().run(
        [=](Connection& c) { return customersPage(c, topCustomers, from, to, page, pageSize); });
}

QCoro::Task<qint64> ReportsRepository::totalCustomerDebt() const
{
    co_return co_await db().run([](Connection& c) { return totalCustomerDebt(c); });
}

QCoro::Task<QList<ExpenseTrendPoint>> ReportsRepository::expenseTrend(
    ReportBucket bucket, QDateTime from, QDateTime to, QStringList keys) const
{
    co_return co_await db().run([=](Connection& c) { return expenseTrend(c, bucket, from, to, keys); });
}

QCoro::Task<QList<ExpenseByCategoryRow>> ReportsRepository::expensesByCategory(
    QDateTime from, QDateTime to) const
{
    co_return co_await db().run([=](Connection& c) { return expensesByCategory(c, from, to); });
}

QCoro::Task<PagedResult<StockValuationRow>> ReportsRepository::inventoryValuationPage(
    int page, int pageSize, QString search) const
{
    co_return co_await db().run(
        [=](Connection& c) { return inventoryValuationPage(c, page, pageSize, search); });
}

QCoro::Task<PagedResult<DeadStockRow>> ReportsRepository::deadStockPage(
    QDateTime cutoff, int page, int pageSize) const
{
    co_return co_await db().run([=](Connection& c) { return deadStockPage(c, cutoff, page, pageSize); });
}

QCoro::Task<QList<MovementTypeRow>> ReportsRepository::movementsByType(QDateTime from, QDateTime to) const
{
    co_return co_await db().run([=](Connection& c) { return movementsByType(c, from, to); });
}

QCoro::Task<ReportStockSummary> ReportsRepository::stockSummary() const
{
    co_return co_await db().run([](Connection& c) { return stockSummary(c); });
}

QCoro::Task<QList<ProfitTrendPoint>> ReportsRepository::salesTrend(
    ReportBucket bucket, QDateTime from, QDateTime to, QStringList keys) const
{
    co_return co_await db().run([=](Connection& c) { return salesTrend(c, bucket, from, to, keys); });
}

// The queries of this report run inside one lambda and so on one connection.
QCoro::Task<PagedResult<CashierSalesRow>> ReportsRepository::salesByCashier(
    QDateTime from, QDateTime to, int page, int pageSize) const
{
    co_return co_await db().run([=](Connection& c) { return salesByCashier(c, from, to, page, pageSize); });
}

QCoro::Task<QList<CategorySalesRow>> ReportsRepository::revenueByCategory(QDateTime from, QDateTime to) const
{
    co_return co_await db().run([=](Connection& c) { return revenueByCategory(c, from, to); });
}

} // namespace zavod
