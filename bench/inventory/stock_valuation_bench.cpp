// The valuation and low-stock tabs' queries on a catalogue trimmed to 50,000 active stock items
// with 20,000 received purchases (and some cancelled and cash ones): the totals, the values by
// category, and the low-stock page 1 with the last supplier of each of its 50 rows, through the
// repositories against the same SQL run straight on the SQLite C API. Prints the query plans,
// then one BENCH line per measure.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "inventory/stock_item_repository.h"
#include "inventory/stock_valuation_repository.h"
#include "sqlite_baseline.h"
#include "stock_items_dataset.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kItems = 50'000;
constexpr int kSuppliers = 300;
constexpr int kReceived = 20'000;
constexpr int kCancelled = 1'000;
constexpr int kCash = 1'000;
constexpr unsigned kSpanSeconds = 730U * 24U * 3600U;

// Purchases of random stock items over the two years before the catalogue's day, one to six
// lines each.
void generatePurchases(Connection& c)
{
    // Needs the trimmed catalogue: it draws from the active stock items, and the purchases name
    // the user that trimCatalogue adds. The fixed seed repeats the same draws, so a draw added or
    // moved changes the purchases after it.
    std::mt19937 random(20261217);
    QList<std::pair<QString, QVariant>> items;
    {
        // The items are held in memory so that a purchase line can pick one by index. The variant
        // stays a null QVariant for a plain product.
        Result rows = c.select(u"SELECT product_id, variant_id FROM stock_items WHERE is_active = 1"_s);
        while (rows.next()) {
            const std::optional<QString> variant = rows.row().optionalText(1);
            items.append({rows.row().text(0), variant ? QVariant(*variant) : QVariant()});
        }
    }
    const QString stamp = dateParam(catalogueNow());
    c.execute(u"BEGIN"_s);
    for (int i = 0; i < kSuppliers; ++i) {
        c.insert(u"suppliers"_s,
            {{u"id"_s, u"sup-%1"_s.arg(i)}, {u"name"_s, u"Supplier %1"_s.arg(i, 3, 10, QChar(u'0'))},
                {u"created_at"_s, stamp}, {u"updated_at"_s, stamp}});
    }
    for (int i = 0; i < kReceived + kCancelled + kCash; ++i) {
        const QString id = u"pur-%1"_s.arg(i);
        // The index decides the kind: 0 to 19,999 are received from a supplier, 20,000 to 20,999
        // are cancelled, and 21,000 to 21,999 are received cash purchases without a supplier.
        const bool cash = i >= kReceived + kCancelled;
        const QString status = i >= kReceived && !cash ? u"cancelled"_s : u"received"_s;
        const QString received
            = dateParam(catalogueNow().addSecs(-static_cast<qint64>(random() % kSpanSeconds)));
        c.insert(u"purchases"_s,
            {{u"id"_s, id}, {u"purchase_no"_s, u"PO-%1"_s.arg(i)},
                {u"supplier_id"_s, cash ? QVariant() : QVariant(u"sup-%1"_s.arg(random() % kSuppliers))},
                {u"user_id"_s, kUserId}, {u"status"_s, status}, {u"subtotal"_s, 0}, {u"total"_s, 0},
                {u"received_at"_s, received}, {u"created_at"_s, received}, {u"updated_at"_s, received}});
        const int lines = 1 + static_cast<int>(random() % 6);
        for (int l = 0; l < lines; ++l) {
            // Product and variant come as a pair from one stock item, so a line cannot mix the
            // variant of one product with another product.
            const auto& [productId, variantId] = items.at(static_cast<int>(random() % items.size()));
            // The total is written as a constant and must agree with the other two: 12 at 100
            // gives 1200.
            c.insert(u"purchase_items"_s,
                {{u"id"_s, id + u"-"_s + QString::number(l)}, {u"purchase_id"_s, id},
                    {u"product_id"_s, productId}, {u"qty"_s, 12.0}, {u"unit_cost"_s, 100},
                    {u"line_total"_s, 1200}, {u"created_at"_s, received}, {u"variant_id"_s, variantId}});
        }
    }
    c.execute(u"COMMIT"_s);
}

qint64 count(Connection& c, const QString& sql)
{
    // Returns the first column of the first row, so the query has to yield at least one. A COUNT
    // without GROUP BY does so on an empty table too.
    return c.rawQuery(sql).first().first().toLongLong();
}

// --- the baseline ---

StockValuation valuationAt(sqlite3_stmt* s, int first)
{
    // Decodes four adjacent columns starting at first, which lets the totals read from 0 and the
    // categories from 2, behind their own two columns. The types must follow the query: a whole
    // number, a double, then two whole numbers.
    return {sqlite3_column_int64(s, first), sqlite3_column_double(s, first + 1),
        sqlite3_column_int64(s, first + 2), sqlite3_column_int64(s, first + 3)};
}

StockValuation baseTotals(Statements& statements)
{
    sqlite3_stmt* s = statements.get(StockValuationRepository::totalsSql());
    StockValuation totals;
    if (sqlite3_step(s) == SQLITE_ROW) {
        totals = valuationAt(s, 0);
    }
    sqlite3_reset(s);
    return totals;
}

QList<CategoryStockValue> baseByCategory(Statements& statements)
{
    sqlite3_stmt* s = statements.get(StockValuationRepository::byCategorySql());
    QList<CategoryStockValue> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        rows.append({optionalAt(s, 0), optionalAt(s, 1), valuationAt(s, 2)});
    }
    sqlite3_reset(s);
    return rows;
}

std::optional<QString> baseLastSupplier(Statements& statements, const StockItem& item)
{
    // The query has one form for a product and one for a variant, and the flag must agree with the
    // number of arguments bound. When no row is found the result stays empty.
    sqlite3_stmt* s = statements.get(StockValuationRepository::lastSupplierSql(item.variantId.has_value()));
    SqlArgs args{item.productId};
    if (item.variantId) {
        args << *item.variantId;
    }
    bindAll(s, args);
    std::optional<QString> name;
    if (sqlite3_step(s) == SQLITE_ROW) {
        name = optionalAt(s, 0);
    }
    sqlite3_reset(s);
    return name;
}

int columnOf(sqlite3_stmt* s, const char* name)
{
    // Finds a column by its exact name, since the select comes from the repository and its column
    // order is not fixed here. A missing name throws instead of letting a wrong index read NULL.
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        if (qstrcmp(sqlite3_column_name(s, i), name) == 0) {
            return i;
        }
    }
    throw std::runtime_error(std::string("no column ") + name);
}

// suppliers runs parallel to page.items: entry i is the last supplier of item i, empty if none was
// found.
struct LowStockPage {
    PagedResult<StockItem> page;
    QList<std::optional<QString>> suppliers;

    bool operator==(const LowStockPage& o) const
    {
        // The page number and size are left out, because baseLowStock does not fill them in.
        return page.items == o.page.items && page.total == o.page.total && suppliers == o.suppliers;
    }
};

// The statements the list runs for the page, as the connection sends them.
struct PageSql {
    QString select;
    QString count;
};

PageSql pageSqlOf(Connection& c)
{
    // Learns the SQL by running the list once under SQLite's statement trace, so the baseline
    // follows the repository's queries without a copy of them here. sqlite3_sql returns the text
    // with its placeholders, not the bound values, so baseLowStock can prepare it again and bind
    // its own.
    QStringList seen;
    sqlite3* handle = c.raw().getHandle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            static_cast<QStringList*>(context)->append(
                QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
            return 0;
        },
        &seen);
    // These arguments must stay equal to those in ourLowStock, or the two sides would run
    // different queries.
    StockItemRepository::listStockItems(c, 50, 1, u"stock_qty"_s, true);
    // The hook points at the local list, so it has to be removed before the function returns. Left
    // on, it would also add work to the timed runs.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    // The select is expected first and the count second, as the return takes them by position.
    require(seen.size() == 2, "the low-stock page is one select and one count");
    return {seen[0], seen[1]};
}

LowStockPage baseLowStock(Statements& statements, const PageSql& sql)
{
    LowStockPage result;
    sqlite3_stmt* s = statements.get(sql.select);
    // 50 rows from offset 0 are the first page, matching the 50 and 1 passed to listStockItems.
    bindAll(s, {50, 0});
    // Column names are known once the statement is prepared, so the positions are looked up before
    // the first step and reused for the rows.
    const int productId = columnOf(s, "product_id"), variantId = columnOf(s, "variant_id"),
              productName = columnOf(s, "product_name"), variantName = columnOf(s, "variant_name"),
              barcode = columnOf(s, "barcode"), salePrice = columnOf(s, "sale_price"),
              stockQty = columnOf(s, "stock_qty"), threshold = columnOf(s, "low_stock_threshold"),
              unit = columnOf(s, "unit"), active = columnOf(s, "is_active");
    while (sqlite3_step(s) == SQLITE_ROW) {
        StockItem item;
        item.productId = textAt(s, productId);
        item.variantId = optionalAt(s, variantId);
        item.productName = textAt(s, productName);
        item.variantName = optionalAt(s, variantName);
        item.barcode = optionalAt(s, barcode);
        item.salePrice = sqlite3_column_int64(s, salePrice);
        item.stockQty = sqlite3_column_double(s, stockQty);
        item.lowStockThreshold = sqlite3_column_double(s, threshold);
        item.unit = textAt(s, unit);
        item.isActive = sqlite3_column_int64(s, active) != 0;
        result.page.items.append(item);
    }
    sqlite3_reset(s);
    sqlite3_stmt* total = statements.get(sql.count);
    if (sqlite3_step(total) == SQLITE_ROW) {
        result.page.total = static_cast<int>(sqlite3_column_int64(total, 0));
    }
    sqlite3_reset(total);
    // One lookup per row, after both page statements are done: a full page costs 50 lookups on top
    // of the select and the count, 52 statements in all.
    for (const StockItem& item : std::as_const(result.page.items)) {
        result.suppliers.append(baseLastSupplier(statements, item));
    }
    return result;
}

LowStockPage ourLowStock(Connection& c)
{
    // Does the same work as baseLowStock through the repositories, keeping the suppliers in row
    // order, so the two results can be compared entry by entry.
    LowStockPage result{StockItemRepository::listStockItems(c, 50, 1, u"stock_qty"_s, true), {}};
    for (const StockItem& item : std::as_const(result.page.items)) {
        result.suppliers.append(StockValuationRepository::lastSupplierOf(c, item.productId, item.variantId));
    }
    return result;
}

int run()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    // Trimming goes first, as the purchases draw from the items that are left.
    const CachedCatalogue cached = cachedCatalogue(
        CatalogueStart::schema, u"items%1-purchases-1"_s.arg(kItems), [](Connection& c, const Catalogue&) {
            trimCatalogue(c, kItems);
            generatePurchases(c);
        });
    const QString path = dir.filePath(u"bench.db"_s);
    copyDataset(cached.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    require(count(c, u"SELECT COUNT(*) FROM stock_items WHERE is_active = 1"_s) == kItems,
        "50,000 active stock items");
    // There are 21,000 received purchases; the supplier test takes out the 1,000 cash ones.
    require(
        count(c, u"SELECT COUNT(*) FROM purchases WHERE status = 'received' AND supplier_id IS NOT NULL"_s)
            == kReceived,
        "20,000 received purchases from suppliers");
    std::printf("%d stock items, %lld purchases with %lld lines, %lld items low\n", kItems,
        static_cast<long long>(count(c, u"SELECT COUNT(*) FROM purchases"_s)),
        static_cast<long long>(count(c, u"SELECT COUNT(*) FROM purchase_items"_s)),
        static_cast<long long>(StockItemRepository::countLowStock(c)));
    Statements statements(c.raw().getHandle());

    const PageSql pageSql = pageSqlOf(c);
    const LowStockPage ours = ourLowStock(c);
    // A real variant supplies the arguments for the variant plan, so the data must hold at least
    // one.
    const ValueRow variantRow
        = c.rawQuery(u"SELECT product_id, variant_id FROM stock_items WHERE variant_id IS NOT NULL LIMIT 1"_s)
              .first();
    printPlan(c, "inventory_valuation_totals", StockValuationRepository::totalsSql());
    printPlan(c, "inventory_valuation_by_category", StockValuationRepository::byCategorySql());
    printPlan(c, "inventory_low_stock_page1", pageSql.select, {50, 0});
    printPlan(c, "inventory_low_stock_count", pageSql.count);
    printPlan(c, "inventory_last_supplier_product", StockValuationRepository::lastSupplierSql(false),
        {ours.page.items.first().productId});
    printPlan(c, "inventory_last_supplier_variant", StockValuationRepository::lastSupplierSql(true),
        {variantRow.value(u"product_id"_s), variantRow.value(u"variant_id"_s)});

    const StockValuation totals = StockValuationRepository::stockValuationTotals(c);
    // Two empty results would be equal as well, so the product count must also be above 0. The
    // checks below fix the number of categories and the 50 rows for the same reason.
    require(totals == baseTotals(statements) && totals.productCount > 0, "inventory_valuation_totals");
    const QList<CategoryStockValue> categories = StockValuationRepository::valuationByCategory(c);
    require(categories == baseByCategory(statements) && categories.size() == kCatalogueCategories,
        "inventory_valuation_by_category");
    require(ours == baseLowStock(statements, pageSql) && ours.page.items.size() == 50,
        "inventory_low_stock_page1_suppliers");
    int named = 0;
    for (const std::optional<QString>& supplier : ours.suppliers) {
        named += supplier ? 1 : 0;
    }
    std::printf(
        "totals: %lld products, cost %lld, retail %lld; %d categories; low-stock page: %d of %d rows, "
        "%d with a supplier\n",
        static_cast<long long>(totals.productCount), static_cast<long long>(totals.costValue),
        static_cast<long long>(totals.retailValue), static_cast<int>(categories.size()),
        static_cast<int>(ours.page.items.size()), ours.page.total, named);

    // The three measures read and do not write, so unlike a stock count they need no transaction
    // to roll back between samples.
    measure(
        "inventory_valuation_totals", [&] { StockValuationRepository::stockValuationTotals(c); },
        [&] { baseTotals(statements); });
    measure(
        "inventory_valuation_by_category", [&] { StockValuationRepository::valuationByCategory(c); },
        [&] { baseByCategory(statements); });
    measure(
        "inventory_low_stock_page1_suppliers", [&] { ourLowStock(c); },
        [&] { baseLowStock(statements, pageSql); });
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
