// The product list query through the repository against the very same statements run straight
// on the SQLite C API, on one generated catalogue of 100,000 products (a fifth with variants).
// First a keystroke in the till's grid (a two-letter and a five-letter prefix: the grid's page and
// its total) before any planner statistics exist, as on a till that has not been closed since its
// catalogue was imported. Then, with fresh planner statistics as after an import: name prefix,
// product and variant barcodes, a category, low stock, and each sort on page 1 and on a deep page.
// Prints the query plans, then one BENCH line per measure.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "pos/pos_catalogue.h"
#include "products/barcodes.h"
#include "products/product.h"
#include "products/product_page_statements.h"
#include "products/product_repository.h"
#include "sqlite_baseline.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kPageSize = 50;
// Slow queries get fewer samples (at least 3) so that the whole program stays short.
const MeasureOptions kTiming{.samples = 9, .budgetMs = 1200, .minSamples = 1};

const QDateTime kNow = catalogueNow();

// --- the baseline: the same statements, prepared once, bound and stepped on the C API ---

// SELECT * gives the table's column order.
Product productAt(sqlite3_stmt* s)
{
    Product p;
    p.id = textAt(s, 0);
    p.barcode = optionalAt(s, 1);
    p.name = textAt(s, 2);
    p.description = optionalAt(s, 3);
    p.categoryId = optionalAt(s, 4);
    p.costPrice = sqlite3_column_int64(s, 5);
    p.salePrice = sqlite3_column_int64(s, 6);
    p.stockQty = sqlite3_column_double(s, 7);
    p.lowStockThreshold = sqlite3_column_double(s, 8);
    p.taxRate = sqlite3_column_double(s, 9);
    p.unit = textAt(s, 10);
    p.imagePath = optionalAt(s, 11);
    p.isActive = sqlite3_column_int64(s, 12) != 0;
    p.createdAt = parseIso(textAt(s, 13)).toUTC();
    p.updatedAt = parseIso(textAt(s, 14)).toUTC();
    if (sqlite3_column_type(s, 15) == SQLITE_TEXT) {
        p.expiryDate = parseExpiryDate(textAt(s, 15));
    }
    p.hasVariants = sqlite3_column_type(s, 16) != SQLITE_NULL && sqlite3_column_int64(s, 16) != 0;
    return p;
}

void bind(sqlite3_stmt* s, const SqlArgs& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        }
    }
}

// The page and the count statements the repository runs for one query, straight on the C API.
class BaselineQuery {
public:
    BaselineQuery(sqlite3* db, const ProductPageStatements& sql, int pageSize = kPageSize)
        : m_sql(sql)
        , m_pageSize(pageSize)
        , m_page(db, sql.pageSql)
        , m_count(db, sql.countSql)
    {
    }

    PagedResult<Product> page(int number)
    {
        PagedResult<Product> result;
        result.page = number;
        result.pageSize = m_pageSize;
        SqlArgs args = m_sql.args;
        args << m_pageSize << (number - 1) * m_pageSize;
        sqlite3_stmt* s = m_page.get();
        bind(s, args);
        while (sqlite3_step(s) == SQLITE_ROW) {
            result.items.append(productAt(s));
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        sqlite3_stmt* c = m_count.get();
        bind(c, m_sql.args);
        if (sqlite3_step(c) == SQLITE_ROW) {
            result.total = static_cast<int>(sqlite3_column_int64(c, 0));
        }
        sqlite3_reset(c);
        sqlite3_clear_bindings(c);
        return result;
    }

private:
    ProductPageStatements m_sql;
    int m_pageSize;
    Prepared m_page;
    Prepared m_count;
};

// The single-WHERE form of a query (`findPageSql`), as the list ran it before the search was
// split: its page and count, for the figure the keystroke measures are compared with.
PagedResult<Product> singleWherePage(Connection& c, const ProductQuery& query, int pageSize)
{
    const ProductQuerySql sql = ProductRepository::findPageSql(query, kNow);
    const QString where = sql.where.isEmpty() ? QString() : u" WHERE "_s + sql.where;
    SqlArgs args = sql.args;
    args << pageSize << 0;
    PagedResult<Product> result;
    result.items = c.select(u"SELECT * FROM \"products\""_s + where + u" ORDER BY "_s + sql.orderBy
                            + u" LIMIT ? OFFSET ?"_s,
                        args)
                       .all<Product, RecordReader<Product>>();
    result.total = BaseRepository::count(c, u"products"_s, sql.where, sql.args);
    return result;
}

// A prefix typed into the till's grid: its first page and total, as `PosCatalogue` reads them.
// Run before the planner statistics are first made, as on a till that has not been closed since
// its catalogue was imported; the plans may not walk the products table.
void measureKeystrokes(Connection& c)
{
    const std::pair<std::string, QString> prefixes[] = {{"products_search_keystroke_two_letters", u"co"_s},
        {"products_search_keystroke_five_letters", u"Nesca"_s}};
    for (const auto& typed : prefixes) {
        const std::string& name = typed.first;
        const QString& prefix = typed.second;
        ProductQuery query;
        query.search = prefix;
        const ProductPageStatements sql = productPageStatements(query, kNow);
        SqlArgs pageArgs = sql.args;
        pageArgs << PosCatalogue::kPageSize << 0;
        const QStringList plan = planOf(c, sql.pageSql, pageArgs) + planOf(c, sql.countSql, sql.args);
        std::printf("PLAN %s: %s\n", name.c_str(), qPrintable(plan.join(u"; "_s)));
        for (const QString& line : plan) {
            require(!line.startsWith(u"SCAN products"_s), name + " walks the products table");
        }
        BaselineQuery baseline(c.raw().getHandle(), sql, PosCatalogue::kPageSize);
        auto ours = [&] {
            return PosCatalogue::readProductPage(c, 1, PosProductFilter{prefix, std::nullopt}, false, kNow)
                .result;
        };
        const PagedResult<Product> a = ours();
        const PagedResult<Product> single = singleWherePage(c, query, PosCatalogue::kPageSize);
        require(a.items == baseline.page(1).items && a.items == single.items && a.total == single.total,
            name + " answers");
        require(a.total > PosCatalogue::kPageSize, name + " fills more than one page");
        std::printf("%s: %d products; the single WHERE on the same connection takes %.1f ms\n", name.c_str(),
            a.total, elapsedMs([&] {
                require(singleWherePage(c, query, PosCatalogue::kPageSize).total == a.total, name);
            }));
        measure(
            name, [&] { require(ours().total == a.total, name); },
            [&] { require(baseline.page(1).total == a.total, name); }, kTiming);
    }
}

// --- timing ---

struct Case {
    std::string name;
    ProductQuery query;
    int page = 1;
    bool mustNotScan = false; // the plan may not walk the products table
};

int run()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const CachedCatalogue cached = cachedCatalogue(CatalogueStart::schema, u"plain"_s);
    const Catalogue& catalogue = cached.catalogue;
    const QString path = dir.filePath(u"bench.db"_s);
    copyDataset(cached.path, path);
    Connection c(path);
    measureKeystrokes(c);
    // The statistics an import leaves: the planner has seen the product query once, then the
    // statistics are refreshed.
    (void)ProductRepository::findPage(c, kPageSize, 1, ProductQuery{.search = u"Milk"_s}, kNow);
    const double statisticsMs = elapsedMs([&] { refreshPlannerStatistics(c); });
    std::printf(
        "the catalogue: %d products; planner statistics in %.0f ms\n", kCatalogueProducts, statisticsMs);

    const int activeCount = ProductRepository::findPage(c, kPageSize, 1, {}, kNow).total;
    const int deepPage = activeCount / kPageSize; // the last full page
    std::vector<Case> cases{
        {"products_prefix_search", ProductQuery{.search = u"nestle ch"_s}, 1, true},
        {"products_prefix_search_deep", ProductQuery{.search = u"nestle"_s}, 60, true},
        {"products_barcode_search", ProductQuery{.search = catalogue.productBarcodes.at(54'321)}, 1, true},
        {"products_variant_barcode_search", ProductQuery{.search = catalogue.variantBarcodes.at(12'345)}, 1,
            true},
        {"products_category_page1", ProductQuery{.categoryId = catalogue.categoryIds.at(7)}, 1},
        {"products_category_deep", ProductQuery{.categoryId = catalogue.categoryIds.at(7)}, 45},
        {"products_low_stock_page1", ProductQuery{.lowStockOnly = true}, 1},
        {"products_low_stock_deep", ProductQuery{.lowStockOnly = true}, 60},
        {"products_expiring_soon_page1",
            ProductQuery{.sortKey = u"expiry_date"_s, .expiryFilter = ExpiryFilter::expiringSoon}, 1},
    };
    for (const char* key : {"name", "sale_price", "stock_qty", "created_at", "expiry_date"}) {
        for (const bool ascending : {true, false}) {
            const std::string base = std::string("products_sort_") + key + (ascending ? "_asc" : "_desc");
            const ProductQuery query{.sortKey = QString::fromLatin1(key), .ascending = ascending};
            cases.push_back({base + "_page1", query, 1});
            cases.push_back({base + "_deep", query, deepPage});
        }
    }

    sqlite3* handle = c.raw().getHandle();
    for (const Case& k : cases) {
        const ProductPageStatements sql = productPageStatements(k.query, kNow);
        SqlArgs pageArgs = sql.args;
        pageArgs << kPageSize << (k.page - 1) * kPageSize;
        const QStringList plan = planOf(c, sql.pageSql, pageArgs);
        const QStringList countPlan = planOf(c, sql.countSql, sql.args);
        std::printf("PLAN %s: %s | count: %s\n", k.name.c_str(), qPrintable(plan.join(u"; "_s)),
            qPrintable(countPlan.join(u"; "_s)));
        if (k.mustNotScan) {
            for (const QString& line : plan + countPlan) {
                require(!line.startsWith(u"SCAN products"_s), k.name + " walks the products table");
            }
        }
    }
    for (const Case& k : cases) {
        BaselineQuery baseline(handle, productPageStatements(k.query, kNow));
        auto ours = [&] { return ProductRepository::findPage(c, kPageSize, k.page, k.query, kNow); };
        const PagedResult<Product> a = ours();
        const PagedResult<Product> b = baseline.page(k.page);
        require(a.items == b.items && a.total == b.total,
            "the baseline and the repository disagree on " + k.name);
        require(!a.items.isEmpty(), k.name + " found nothing");
        measure(
            k.name, [&] { require(ours().total == a.total, k.name); },
            [&] { require(baseline.page(k.page).total == a.total, k.name); }, kTiming);
    }
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
