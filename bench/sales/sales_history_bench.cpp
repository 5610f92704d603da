// The read side of stored sales through the repositories against the same SQL run straight on the
// SQLite C API, on a generated database of 200,000 sales (about 500,000 lines), 5,000 customers,
// a second cashier, and some returns and voids: the sales list unfiltered, deep, under each filter
// and pairs of them, the invoice search narrow and broad, and one sale's lines, payments and
// returns. Prints the plan of every statement, then one BENCH line per measure. Last, the opening
// of the sales history screen through its controller: from `open` to the first page shown with
// its 50 customer names, against the same statements on the SQLite C API.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "sales/return_repository.h"
#include "sales/sale_repository.h"
#include "sales/sales_history_controller.h"
#include "sales_dataset.h"
#include "sqlite_baseline.h"
#include "temporary_home.h"

#include <QEventLoop>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

constexpr int kPageSize = 50;
constexpr int kCustomers = 5000;

// Customers on two of every three sales, a second cashier on every fourth, a full return on one
// in a hundred, a partial one on another in a hundred, and a void on one in two hundred.
void addCustomersReturnsAndVoids(Connection& c, const bench::SalesDataset& data)
{
    c.execute(u"BEGIN"_s);
    const QString now = nowIso();
    for (int i = 0; i < kCustomers; ++i) {
        c.execute(u"INSERT INTO customers (id, name, phone, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
            {u"cust-%1"_s.arg(i, 4, 10, QChar(u'0')), u"Customer %1"_s.arg(i),
                u"0790%1"_s.arg(i, 6, 10, QChar(u'0')), now, now});
    }
    c.execute(
        u"INSERT INTO users (id, username, password_hash, full_name, role, is_active, created_at, updated_at)"
        " VALUES ('clerk-2', 'clerk2', 'x', 'Second Clerk', 'cashier', 1, ?, ?)"_s,
        {now, now});
    c.execute(u"UPDATE sales SET customer_id = printf('cust-%04d', rowid % 5000) WHERE rowid % 3 <> 0"_s);
    c.execute(u"UPDATE sales SET user_id = 'clerk-2' WHERE rowid % 4 = 3"_s);
    c.execute(u"UPDATE sales SET status = 'cancelled', notes = 'Voided: bench' WHERE rowid % 200 = 7"_s);
    // Returns dated an hour after their sale, numbered within the bench's own scheme.
    c.execute(
        u"INSERT INTO returns (id, return_no, sale_id, customer_id, user_id, refund_method, subtotal,"
        " tax_amount, total, created_at) SELECT 'ret-' || s.id, 'RET-' || s.id, s.id, s.customer_id, "
        "s.user_id,"
        " 'cash', s.total, 0, s.total, strftime('%Y-%m-%dT%H:%M:%fZ', s.created_at, '+1 hour') FROM sales s"
        " WHERE s.rowid % 100 = 3"_s);
    c.execute(
        u"INSERT INTO return_items (id, return_id, sale_item_id, product_id, qty, unit_price, line_total,"
        " restock, created_at) SELECT 'ri-' || si.id, 'ret-' || si.sale_id, si.id, si.product_id, si.qty,"
        " si.unit_price, si.line_total, 1, r.created_at FROM sale_items si JOIN returns r"
        " ON r.id = 'ret-' || si.sale_id"_s);
    c.execute(u"UPDATE sale_items SET returned_qty = qty WHERE sale_id IN (SELECT sale_id FROM returns)"_s);
    c.execute(u"UPDATE sales SET status = 'returned' WHERE id IN (SELECT sale_id FROM returns)"_s);
    c.execute(u"INSERT INTO returns (id, return_no, sale_id, customer_id, user_id, refund_method, subtotal,"
              " tax_amount, total, created_at) SELECT 'ret-' || s.id, 'RET-' || s.id, s.id, s.customer_id, "
              "s.user_id,"
              " 'cash', 0, 0, 0, strftime('%Y-%m-%dT%H:%M:%fZ', s.created_at, '+1 hour') FROM sales s"
              " WHERE s.rowid % 100 = 53"_s);
    c.execute(u"UPDATE sales SET status = 'partially_returned' WHERE rowid % 100 = 53"_s);
    c.execute(u"COMMIT"_s);
    (void)data;
}

// The statements of one paged list as the repository sends them.
QString pageSql(const QString& table, const QString& where, const QString& order)
{
    return u"SELECT * FROM \""_s + table + u'"' + (where.isEmpty() ? QString() : u" WHERE "_s + where)
        + u" ORDER BY "_s + order + u" LIMIT ? OFFSET ?"_s;
}
QString countSql(const QString& table, const QString& where)
{
    return u"SELECT COUNT(*) AS cnt FROM \""_s + table + u'"'
        + (where.isEmpty() ? QString() : u" WHERE "_s + where);
}

// What the baseline reads of a row: every column, as the records do.
qint64 readRow(sqlite3_stmt* s)
{
    qint64 sum = 0;
    for (int i = 0, n = sqlite3_column_count(s); i < n; ++i) {
        switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER:
            sum += sqlite3_column_int64(s, i);
            break;
        case SQLITE_FLOAT:
            sum += static_cast<qint64>(sqlite3_column_double(s, i));
            break;
        case SQLITE_TEXT:
            sum += bench::textAt(s, i).size();
            break;
        default:
            break;
        }
    }
    return sum;
}

// Rows of a statement read by the baseline; returns how many.
int readAll(bench::Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bench::bindAll(s, args);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sink += readRow(s);
        ++rows;
    }
    sqlite3_reset(s);
    bench::require(sink != -1, "rows read");
    return rows;
}

qint64 firstInt(bench::Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bench::bindAll(s, args);
    bench::require(sqlite3_step(s) == SQLITE_ROW, "a count");
    const qint64 value = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return value;
}

QDateTime dayStart(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(0, 0), Qt::UTC);
}

// The newest 50 sales, each with a customer of its own, as a busy shop's first page has them.
void giveFirstPageDistinctCustomers(Connection& c)
{
    c.execute(u"UPDATE sales SET customer_id = printf('cust-%04d', rowid % 5000) WHERE id IN"
              " (SELECT id FROM sales ORDER BY created_at DESC LIMIT 50)"_s);
}

// `open` of a fresh controller until the first page shows its customer names, awaited the way
// the screen waits for it; the baseline runs the statements of that load: the active users in
// pages of 200, the sales page and its count, and each customer of the page by id.
void measureScreenOpen(Connection& c, DatabaseService& service, bench::Statements& statements)
{
    giveFirstPageDistinctCustomers(c);
    c.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    awaitBlocking(service.database());

    const QString usersSql = pageSql(u"users"_s, u"is_active = 1"_s, u"username ASC"_s);
    const QString usersCountSql = countSql(u"users"_s, u"is_active = 1"_s);
    const SaleQuerySql sales = SaleRepository::listSalesSql({});
    const QString salesPage = pageSql(u"sales"_s, sales.where, sales.orderBy);
    const QString salesCount = countSql(u"sales"_s, sales.where);
    const QString customerSql = u"SELECT * FROM \"customers\" WHERE id = ? LIMIT ?"_s;
    SqlArgs pageArgs = sales.args;
    pageArgs << kPageSize << 0;
    const ValueRows page = c.rawQuery(u"SELECT customer_id FROM sales ORDER BY created_at DESC LIMIT 50"_s);
    QStringList customerIds;
    for (const ValueRow& row : page) {
        const QString id = row.value(u"customer_id"_s).toString();
        if (!id.isEmpty() && !customerIds.contains(id)) {
            customerIds << id;
        }
    }
    bench::require(customerIds.size() == kPageSize, "50 distinct customers on page 1");
    bench::printPlan(c, "sales_history_open_customer", customerSql, {customerIds.first(), 1});

    const auto openScreen = [] {
        SalesHistoryController controller;
        QEventLoop shown;
        const QPropertyNotifier named
            = controller.invoiceTab.customerNames.addNotifier([&] { shown.quit(); });
        controller.open();
        shown.exec();
        bench::require(controller.invoiceTab.customerNames.value().size() == kPageSize
                && controller.invoiceTab.sales.value().size() == kPageSize,
            "the first page with its names");
        controller.close();
    };
    const auto baseline = [&] {
        const int users = readAll(statements, usersSql, {BaseRepository::kMaxPageSize, 0});
        bench::require(users == firstInt(statements, usersCountSql, {}), "every active user on one page");
        bench::require(readAll(statements, salesPage, pageArgs) == kPageSize, "the sales page");
        firstInt(statements, salesCount, sales.args);
        for (const QString& id : customerIds) {
            bench::require(readAll(statements, customerSql, {id, 1}) == 1, "a customer");
        }
    };
    openScreen();
    bench::measure("sales_history_open", openScreen, baseline, {.samples = 15, .budgetMs = 2000});
    awaitBlocking(service.close());
}

int run()
{
    // The database service keeps pos.db in the application-data folder of this home; the
    // screen's controller reads it there.
    const bench::TemporaryHome home;
    DatabaseService& service = DatabaseService::instance();
    const QString path = service.databasePath();
    const bench::CachedSales sales = bench::cachedSalesDataset(
        u"history-1"_s, {.products = 20'000}, [](Connection& c, const bench::SalesDataset& data) {
            addCustomersReturnsAndVoids(c, data);
            // As a file in use has them: the program refreshes the planner statistics as it closes.
            c.execute(u"PRAGMA optimize"_s);
        });
    const bench::SalesDataset& data = sales.data;
    bench::copyDataset(sales.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("the sales: 200000 sales with %d lines, %d customers, %d returns\n", data.saleItems,
        kCustomers,
        static_cast<int>(c.rawQuery(u"SELECT COUNT(*) AS n FROM returns"_s).first().value(u"n"_s).toInt()));
    c.execute(u"PRAGMA foreign_keys = ON"_s);
    sqlite3* db = c.raw().getHandle();
    bench::Statements statements(db);

    // A sale in the middle of the range with a customer, its day and month.
    const ValueRow middle
        = c.rawQuery(u"SELECT id, customer_id, created_at, invoice_no FROM sales WHERE rowid = 100001"_s)
              .first();
    const QString saleId = middle.value(u"id"_s).toString();
    const QString customerId = middle.value(u"customer_id"_s).toString();
    const QDateTime when = parseIso(middle.value(u"created_at"_s).toString());
    const QDateTime day = dayStart(when);
    const QDateTime month
        = QDateTime(QDate(when.date().year(), when.date().month(), 1), QTime(0, 0), Qt::UTC);
    const QString returnedSale = c.rawQuery(u"SELECT sale_id FROM returns WHERE total > 0 LIMIT 1"_s)
                                     .first()
                                     .value(u"sale_id"_s)
                                     .toString();
    const QString narrowSearch = middle.value(u"invoice_no"_s).toString().left(15); // one day, a hundred
    const QString broadSearch = u"inv-"_s + QString::number(when.date().year()); // a year

    struct ListCase {
        std::string name;
        SaleQuery query;
        int page = 1;
    };
    const QList<ListCase> lists{
        {"sales_list_page1", {}},
        {"sales_list_deep_page", {}, 1000},
        {"sales_list_status", {.status = u"cancelled"_s}},
        {"sales_list_customer", {.customerId = customerId}},
        {"sales_list_cashier", {.userId = u"clerk-2"_s}},
        {"sales_list_day", {.from = day, .to = day.addMSecs(86'400'000 - 1)}},
        {"sales_list_month", {.from = month, .to = month.addMonths(1).addMSecs(-1)}},
        {"sales_list_status_day",
            {.from = day, .to = day.addMSecs(86'400'000 - 1), .status = u"completed"_s}},
        {"sales_list_status_customer", {.customerId = customerId, .status = u"completed"_s}},
        {"sales_list_customer_month",
            {.customerId = customerId, .from = month, .to = month.addMonths(1).addMSecs(-1)}},
        {"sales_list_cashier_day", {.from = day, .to = day.addMSecs(86'400'000 - 1), .userId = u"clerk-2"_s}},
        {"sales_list_cashier_month_status",
            {.from = month,
                .to = month.addMonths(1).addMSecs(-1),
                .status = u"cancelled"_s,
                .userId = u"clerk-2"_s}},
        {"sales_invoice_search_narrow", {.invoiceSearch = narrowSearch}},
        {"sales_invoice_search_broad", {.invoiceSearch = broadSearch}},
        {"sales_invoice_search_status", {.invoiceSearch = broadSearch, .status = u"returned"_s}},
    };

    for (const ListCase& list : lists) {
        const SaleQuerySql sql = SaleRepository::listSalesSql(list.query);
        SqlArgs pageArgs = sql.args;
        pageArgs << kPageSize << BaseRepository::pageOffset(list.page, kPageSize);
        bench::printPlan(c, list.name, pageSql(u"sales"_s, sql.where, sql.orderBy), pageArgs);
        bench::printPlan(c, list.name + "_count", countSql(u"sales"_s, sql.where), sql.args);
    }
    const QString itemsSql
        = u"SELECT * FROM \"sale_items\" WHERE sale_id = ? ORDER BY created_at ASC, rowid ASC"_s;
    const QString paymentsSql
        = u"SELECT * FROM \"sale_payments\" WHERE sale_id = ? ORDER BY created_at ASC, rowid ASC"_s;
    const QString returnsSql = pageSql(u"returns"_s, u"sale_id = ?"_s, u"created_at DESC"_s);
    const QString returnsCountSql = countSql(u"returns"_s, u"sale_id = ?"_s);
    const QString returnItemsSql
        = u"SELECT * FROM \"return_items\" WHERE return_id = ? ORDER BY created_at ASC, rowid ASC"_s;
    bench::printPlan(c, "sales_items_of_sale", itemsSql, {saleId});
    bench::printPlan(c, "sales_payments_of_sale", paymentsSql, {saleId});
    bench::printPlan(c, "sales_returns_of_sale", returnsSql, {returnedSale, kPageSize, 0});
    bench::printPlan(c, "sales_returns_of_sale_count", returnsCountSql, {returnedSale});
    bench::printPlan(c, "sales_items_of_return", returnItemsSql, {u"ret-"_s + returnedSale});

    for (const ListCase& list : lists) {
        const SaleQuerySql sql = SaleRepository::listSalesSql(list.query);
        SqlArgs pageArgs = sql.args;
        pageArgs << kPageSize << BaseRepository::pageOffset(list.page, kPageSize);
        const QString page = pageSql(u"sales"_s, sql.where, sql.orderBy);
        const QString total = countSql(u"sales"_s, sql.where);
        const PagedResult<Sale> ours = SaleRepository::listSales(c, list.query, kPageSize, list.page);
        bench::require(ours.items.size() == readAll(statements, page, pageArgs)
                && ours.total == firstInt(statements, total, sql.args),
            list.name);
        bench::require(!ours.items.isEmpty(), list.name + " finds rows");
        bench::measure(
            list.name, [&] { SaleRepository::listSales(c, list.query, kPageSize, list.page); },
            [&] {
                readAll(statements, page, pageArgs);
                firstInt(statements, total, sql.args);
            },
            {.samples = 15, .budgetMs = 1500});
    }

    bench::require(
        SaleRepository::itemsOfSale(c, saleId).size() == readAll(statements, itemsSql, {saleId}), "lines");
    bench::measure(
        "sales_items_of_sale", [&] { SaleRepository::itemsOfSale(c, saleId); },
        [&] { readAll(statements, itemsSql, {saleId}); }, {.samples = 201});
    bench::measure(
        "sales_payments_of_sale", [&] { SaleRepository::paymentsOfSale(c, saleId); },
        [&] { readAll(statements, paymentsSql, {saleId}); }, {.samples = 201});
    const QString returnId = u"ret-"_s + returnedSale;
    bench::require(
        ReturnRepository::listReturns(c, kPageSize, 1, returnedSale).items.size() == 1, "the return");
    bench::measure(
        "sales_returns_of_sale",
        [&] {
            const PagedResult<SaleReturn> returns
                = ReturnRepository::listReturns(c, kPageSize, 1, returnedSale);
            ReturnRepository::itemsOfReturn(c, returns.items.first().id);
        },
        [&] {
            readAll(statements, returnsSql, {returnedSale, kPageSize, 0});
            firstInt(statements, returnsCountSql, {returnedSale});
            readAll(statements, returnItemsSql, {returnId});
        },
        {.samples = 201});

    measureScreenOpen(c, service, statements);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
