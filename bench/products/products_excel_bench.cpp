// The catalogue spreadsheet on the generated catalogue of 100,000 products: the export of 10,000
// products (their page reads with the variants, then the workbook) and the import of a
// 10,000-row sheet (decoding, then every row applied in one transaction that is rolled back, so
// each sample starts from the same catalogue). The import's baseline runs the same statements
// straight on the SQLite C API in the same run; the export (whose page reads are checked against
// the same reads on the C API), decoding and encoding are measured on their own.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "products/product_excel_codec.h"
#include "products/product_excel_transfer.h"
#include "products/product_importer.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"
#include "sqlite_baseline.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kExportPages = 50; // of 200: 10,000 products
constexpr int kSheetRows = 10'000;
// measureAlone uses only minSamples from here, as its exact number of timed runs.
const MeasureOptions kTiming{.samples = 7, .budgetMs = 3000, .minSamples = 3};

// A measure without a baseline: the median of a few runs.
void measureAlone(const std::string& name, const std::function<void()>& work)
{
    // One run outside the timing, so that the cost of a cold start stays out of the median.
    work();
    std::vector<double> samples;
    samples.reserve(size_t(kTiming.minSamples));
    for (int i = 0; i < kTiming.minSamples; ++i) {
        samples.push_back(elapsedMs(work));
    }
    std::printf("BENCH %s median_ms=%.4f\n", name.c_str(), median(samples));
}

// --- export: the page reads and the variant reads ---

struct ExportRead {
    // In page order. `variants` is keyed by product id and has entries only for products flagged
    // as having variants.
    QList<Product> products;
    QHash<QString, QList<ProductVariant>> variants;
};

// Reads all pages first and then makes one variant query for each product that has variants.
// baselineReadPages follows the same order, so the two can be compared.
ExportRead readPages(Connection& c)
{
    ExportRead read;
    for (int page = 1; page <= kExportPages; ++page) {
        read.products.append(ProductRepository::findPage(c, kExportPageSize, page, {}, catalogueNow()).items);
    }
    // The const view keeps the loop from detaching the list, which could copy it.
    for (const Product& p : std::as_const(read.products)) {
        if (p.hasVariants) {
            read.variants.insert(p.id, VariantRepository::listForProduct(c, p.id));
        }
    }
    return read;
}

// Steps through the same reads without building Product objects and returns the number of product
// rows, which run() compares with the size of the list from readPages.
int baselineReadPages(Statements& s)
{
    int rows = 0;
    QStringList withVariants;
    const ProductQuerySql sql = ProductRepository::findPageSql({}, catalogueNow());
    const QString where = sql.where.isEmpty() ? QString() : u" WHERE "_s + sql.where;
    // SELECT * gives the columns in table order, so the positions read below (0 for the id, 2 for
    // the name, 16 for the variants flag) depend on the schema.
    sqlite3_stmt* page = s.get(
        u"SELECT * FROM \"products\""_s + where + u" ORDER BY "_s + sql.orderBy + u" LIMIT ? OFFSET ?"_s);
    for (int number = 1; number <= kExportPages; ++number) {
        // Pages count from 1, so page 3 of 200 products starts at offset 400.
        bindAll(page, sql.args + SqlArgs{kExportPageSize, (number - 1) * kExportPageSize});
        while (sqlite3_step(page) == SQLITE_ROW) {
            ++rows;
            textAt(page, 0);
            textAt(page, 2);
            if (sqlite3_column_int64(page, 16) != 0) {
                withVariants << textAt(page, 0);
            }
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the next page is bound.
        sqlite3_reset(page);
        // Counted again for every page because findPage also returns the total with each page.
        sqlite3_stmt* count = s.get(u"SELECT COUNT(*) AS cnt FROM \"products\""_s + where);
        bindAll(count, sql.args);
        sqlite3_step(count);
        sqlite3_reset(count);
    }
    sqlite3_stmt* variants
        = s.get(u"SELECT * FROM \"product_variants\" WHERE product_id = ? AND is_active = 1 "
                "ORDER BY position ASC, name ASC LIMIT ?"_s);
    for (const QString& id : std::as_const(withVariants)) {
        bindAll(variants, {id, 300});
        while (sqlite3_step(variants) == SQLITE_ROW) {
            textAt(variants, 0);
        }
        sqlite3_reset(variants);
    }
    return rows;
}

// --- import: a sheet of product updates, variant updates and new products ---

QByteArray importSheet(const Catalogue& catalogue)
{
    // Each group of five rows holds three updates of products, one update of a variant and one new
    // product without a barcode. For 10,000 rows that makes 6,000, 2,000 and 2,000, before any row
    // is skipped.
    QList<Product> products;
    QHash<QString, QList<ProductVariant>> variants;
    for (int i = 0; i < kSheetRows; ++i) {
        Product p;
        p.id = u"sheet-%1"_s.arg(i);
        p.name = u"Imported %1"_s.arg(i);
        p.salePrice = 150 + i % 900;
        p.costPrice = 90;
        p.stockQty = double(i % 37);
        p.lowStockThreshold = 2;
        if (i % 5 < 3) {
            // Steps of seven spread the updates over the catalogue: row 1,000 takes barcode 7,000.
            // The modulo keeps the index inside the list, whose length depends on the draws.
            p.barcode = catalogue.productBarcodes.at(qsizetype(i) * 7 % catalogue.productBarcodes.size());
        } else if (i % 5 == 3) {
            p.hasVariants = true;
            // A product with one variant becomes one sheet row, so the row count stays at
            // kSheetRows. The highest index is 9,998 * 3 = 29,994, below the 40,000 or more
            // variant barcodes, so no variant comes up twice.
            variants.insert(p.id,
                {ProductVariant{u"v"_s, p.id, u"Size"_s, {u"Size"_s},
                    catalogue.variantBarcodes.at(qsizetype(i) * 3 % catalogue.variantBarcodes.size()), 200,
                    80, double(i % 11), true}});
        }
        products << p;
    }
    return ProductExcelCodec::encode(products, {}, variants);
}

// The statements the import runs for each row, on the C API.
class BaselineImport {
public:
    explicit BaselineImport(sqlite3* db)
        : m_s(db)
    {
    }

    // Applies the rows in one transaction that is rolled back at the end, so a later call finds
    // the same catalogue.
    void apply(const QList<ProductImportRow>& rows, const QString& now)
    {
        exec(m_s.db(), "BEGIN IMMEDIATE");
        for (const ProductImportRow& row : rows) {
            // A savepoint for each row lets a failing row lose its own writes while the earlier
            // rows keep theirs.
            exec(m_s.db(), "SAVEPOINT import_row");
            try {
                applyRow(row, now);
            } catch (const std::exception&) {
                // A barcode of an inactive product: the insert breaks the unique index.
                exec(m_s.db(), "ROLLBACK TO import_row");
            }
            // Needed after a failure too, because ROLLBACK TO undoes the writes but leaves the
            // savepoint open.
            exec(m_s.db(), "RELEASE import_row");
        }
        exec(m_s.db(), "ROLLBACK");
    }

private:
    // Tries a variant's barcode first, then an active product's barcode, and inserts a new product
    // when neither matches. Each match returns early, so a row takes just one of these ways.
    void applyRow(const ProductImportRow& row, const QString& now)
    {
        // A missing price counts as 0. The 2 must equal the one run() passes to
        // ProductImporter::applyRows, or the two sides would write different prices.
        const qint64 sale = ProductImporter::minorUnits(row.salePrice.value_or(0), 2);
        const qint64 cost = ProductImporter::minorUnits(row.costPrice.value_or(0), 2);
        const double stock = row.stockQty.value_or(0);
        if (row.barcode) {
            sqlite3_stmt* v
                = m_s.get(u"SELECT v.id, v.product_id, v.stock_qty, v.is_active, p.is_active AS "
                          "product_active, p.has_variants FROM product_variants v JOIN products p ON "
                          "p.id = v.product_id WHERE v.barcode = ? LIMIT 1"_s);
            bindAll(v, {*row.barcode});
            if (sqlite3_step(v) == SQLITE_ROW) {
                const QString id = textAt(v, 0);
                const QString product = textAt(v, 1);
                const double was = sqlite3_column_double(v, 2);
                const bool usable = sqlite3_column_int64(v, 3) == 1 && sqlite3_column_int64(v, 4) == 1
                    && sqlite3_column_int64(v, 5) != 0;
                // The columns are read before this reset, which gives up the current row.
                sqlite3_reset(v);
                // Ends the row here. Going on would try to insert a product under a barcode that
                // already belongs to a variant.
                if (!usable) {
                    return;
                }
                // Writes only the prices. Stock goes through changeVariantStock, so that each
                // change of it leaves a movement.
                run(u"UPDATE \"product_variants\" SET \"cost_price\" = ?, \"sale_price\" = ?, \"updated_at\" "
                    u"= ? "
                    "WHERE id = ?"_s,
                    {cost, sale, now, id});
                if (std::abs(stock - was) > kStockTolerance) {
                    changeVariantStock(product, id, stock - was, now);
                }
                // Runs even when the stock stayed the same, because the new price can change which
                // variant is the cheapest.
                syncFromVariants(product, now);
                return;
            }
            sqlite3_reset(v);
        }
        // The row names a variant but no variant has its barcode, so it is skipped and does not
        // become a product.
        if (row.variantName) {
            return;
        }
        if (row.barcode) {
            sqlite3_stmt* p = m_s.get(
                u"SELECT id, stock_qty, has_variants FROM products WHERE barcode = ? AND is_active = 1 LIMIT 1"_s);
            bindAll(p, {*row.barcode});
            if (sqlite3_step(p) == SQLITE_ROW) {
                const QString id = textAt(p, 0);
                const double was = sqlite3_column_double(p, 1);
                const bool hasVariants = sqlite3_column_int64(p, 2) != 0;
                sqlite3_reset(p);
                // Prices and stock are left out for a product with variants, since
                // syncFromVariants derives them from the variants. The sheet sets no category or
                // description, so both branches bind null for them. The row must have a name and a
                // unit.
                if (hasVariants) {
                    run(u"UPDATE \"products\" SET \"category_id\" = ?, \"description\" = ?, "
                        u"\"low_stock_threshold\" = "
                        "?, \"name\" = ?, \"tax_rate\" = ?, \"unit\" = ?, \"updated_at\" = ? WHERE id = ?"_s,
                        {QVariant(), QVariant(), row.lowStockThreshold.value_or(0), *row.name, 0.0, *row.unit,
                            now, id});
                } else {
                    run(u"UPDATE \"products\" SET \"category_id\" = ?, \"cost_price\" = ?, \"description\" = "
                        u"?, "
                        "\"low_stock_threshold\" = ?, \"name\" = ?, \"sale_price\" = ?, \"tax_rate\" = ?, "
                        "\"unit\" "
                        "= ?, \"updated_at\" = ? WHERE id = ?"_s,
                        {QVariant(), cost, QVariant(), row.lowStockThreshold.value_or(0), *row.name, sale,
                            0.0, *row.unit, now, id});
                    // The movement holds the difference, not the sheet's figure: a stock of 12 and
                    // a sheet value of 5 give a quantity of -7 and a stock of 5 afterwards.
                    if (std::abs(stock - was) > kStockTolerance) {
                        changeProductStock(id, stock - was, u"adjustment"_s, u"Excel import"_s, now);
                    }
                }
                return;
            }
            sqlite3_reset(p);
        }
        const QString id = newId();
        // The values follow the column list, which is alphabetical. Stock starts at 0 and is
        // brought in by the movement below, so the movements account for all of it.
        run(u"INSERT INTO \"products\" (\"barcode\", \"category_id\", \"cost_price\", \"created_at\", "
            "\"description\", \"expiry_date\", \"id\", \"image_path\", \"is_active\", "
            "\"low_stock_threshold\", "
            "\"name\", \"sale_price\", \"stock_qty\", \"tax_rate\", \"unit\", \"updated_at\") VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {row.barcode ? QVariant(*row.barcode) : QVariant(), QVariant(), cost, now, QVariant(), QVariant(),
                id, QVariant(), 1, row.lowStockThreshold.value_or(0), *row.name, sale, 0.0, 0.0, *row.unit,
                now});
        // A new product with no stock gets no movement. Row 74 of the sheet is one: 74 % 5 is 4,
        // so it has no barcode, and 74 % 37 is 0.
        if (stock > 0) {
            changeProductStock(id, stock, u"in"_s, u"Excel import (initial stock)"_s, now);
        }
    }

    // `qty` is a signed change added to the stock read here. The sum is written to the product and
    // also recorded in the movement as the stock afterwards.
    void changeProductStock(
        const QString& id, double qty, const QString& type, const QString& reason, const QString& now)
    {
        sqlite3_stmt* read
            = m_s.get(u"SELECT stock_qty, name, has_variants FROM \"products\" WHERE id = ? LIMIT 1"_s);
        bindAll(read, {id});
        sqlite3_step(read);
        const double after = sqlite3_column_double(read, 0) + qty;
        sqlite3_reset(read);
        run(u"UPDATE \"products\" SET \"stock_qty\" = ?, \"updated_at\" = ? WHERE id = ?"_s,
            {after, now, id});
        movement(id, QVariant(), type, qty, after, reason, now);
    }

    void changeVariantStock(const QString& product, const QString& variant, double qty, const QString& now)
    {
        // Only the statement's cost matters here. Without this read the baseline would do less
        // work than the import it is compared with.
        sqlite3_stmt* read
            = m_s.get(u"SELECT stock_qty, name, has_variants FROM \"products\" WHERE id = ? LIMIT 1"_s);
        bindAll(read, {product});
        sqlite3_step(read);
        sqlite3_reset(read);
        sqlite3_stmt* v = m_s.get(
            u"SELECT stock_qty, name FROM \"product_variants\" WHERE id = ? AND product_id = ? LIMIT 1"_s);
        bindAll(v, {variant, product});
        sqlite3_step(v);
        const double after = sqlite3_column_double(v, 0) + qty;
        sqlite3_reset(v);
        run(u"UPDATE \"product_variants\" SET \"stock_qty\" = ?, \"updated_at\" = ? WHERE id = ?"_s,
            {after, now, variant});
        // The movement below still records the variant's own stock, because `after` was worked out
        // before the product's total is renewed.
        syncFromVariants(product, now);
        movement(product, variant, u"adjustment"_s, qty, after, u"Excel import"_s, now);
    }

    // Derives the product's stock and prices from its active variants. With 4 pieces at 150 and 6
    // at 100, the product gets a stock of 10, a sale price of 100 and the cost price of that
    // cheaper variant.
    void syncFromVariants(const QString& product, const QString& now)
    {
        sqlite3_stmt* flag = m_s.get(u"SELECT has_variants FROM \"products\" WHERE id = ? LIMIT 1"_s);
        bindAll(flag, {product});
        sqlite3_step(flag);
        sqlite3_reset(flag);
        // A sum over no rows is NULL in SQL, and COALESCE turns it into 0.
        sqlite3_stmt* sum = m_s.get(u"SELECT COALESCE(SUM(stock_qty), 0) AS total FROM product_variants "
                                    "WHERE product_id = ? AND is_active = 1"_s);
        bindAll(sum, {product});
        sqlite3_step(sum);
        const double total = sqlite3_column_double(sum, 0);
        sqlite3_reset(sum);
        // Variants of equal price are ordered by position, so the choice does not depend on the
        // order of storage.
        sqlite3_stmt* cheapest
            = m_s.get(u"SELECT sale_price, cost_price FROM \"product_variants\" WHERE product_id = "
                      "? AND is_active = 1 ORDER BY sale_price ASC, position ASC LIMIT 1"_s);
        bindAll(cheapest, {product});
        if (sqlite3_step(cheapest) == SQLITE_ROW) {
            const qint64 sale = sqlite3_column_int64(cheapest, 0);
            const qint64 cost = sqlite3_column_int64(cheapest, 1);
            sqlite3_reset(cheapest);
            run(u"UPDATE \"products\" SET \"cost_price\" = ?, \"sale_price\" = ?, \"stock_qty\" = ?, "
                u"\"updated_at\" "
                "= ? WHERE id = ?"_s,
                {cost, sale, total, now, product});
            return;
        }
        sqlite3_reset(cheapest);
        // With no active variant left there is no price to take over, so the product keeps its
        // prices and only its stock is written, as 0.
        run(u"UPDATE \"products\" SET \"stock_qty\" = ?, \"updated_at\" = ? WHERE id = ?"_s,
            {total, now, product});
    }

    // `variant` is null when the product's own stock changed. `after` is then the product's stock,
    // and otherwise the variant's.
    void movement(const QString& product, const QVariant& variant, const QString& type, double qty,
        double after, const QString& reason, const QString& now)
    {
        run(u"INSERT INTO \"stock_movements\" (\"created_at\", \"id\", \"product_id\", \"qty\", \"reason\", "
            "\"reference_id\", \"reference_type\", \"stock_after\", \"type\", \"user_id\", \"variant_id\") "
            "VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {now, newId(), product, qty, reason, QVariant(), u"import"_s, after, type, QVariant(), variant});
    }

    // The row writes of this class go through here. A broken constraint has to leave as an
    // exception, since that is what makes apply() undo the row.
    void run(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* statement = m_s.get(sql);
        bindAll(statement, args);
        stepDone(m_s.db(), statement);
    }

    Statements m_s;
};

int run()
{
    // Declared before the connection, so it is destroyed after it and the folder is removed only
    // once the database is closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    // The planner statistics are made once and kept in the file. Other work in this callback needs
    // a new variant name, or a file made by the old callback would be used.
    const CachedCatalogue cached = cachedCatalogue(CatalogueStart::schema, u"statistics-1"_s,
        [](Connection& c, const Catalogue&) { refreshPlannerStatistics(c); });
    const Catalogue& catalogue = cached.catalogue;
    const QString path = dir.filePath(u"bench.db"_s);
    // The work is done on a copy, so the kept file stays as it was generated for other programs.
    copyDataset(cached.path, path);
    Connection c(path);
    sqlite3* handle = c.raw().getHandle();

    {
        Statements statements(handle);
        // Kept for the encoding measure below, which then times the workbook alone, without the
        // reads.
        const ExportRead read = readPages(c);
        require(read.products.size() == qsizetype(kExportPages) * kExportPageSize,
            "the export pages are not full");
        // Compares the number of rows only, not their contents.
        require(baselineReadPages(statements) == read.products.size(), "the baseline reads other pages");
        // The baseline reads the pages but writes no workbook, so the whole export has none.
        measureOurs(
            "products_excel_export_10k",
            [&] {
                const ExportRead pages = readPages(c);
                require(
                    !ProductExcelCodec::encode(pages.products, {}, pages.variants).isEmpty(), "no workbook");
            },
            kTiming);
        measureAlone("products_excel_encode_10k", [&] {
            require(!ProductExcelCodec::encode(read.products, {}, read.variants).isEmpty(), "no workbook");
        });
    }

    // Encoded and decoded once, outside the timing, so the import measure covers only the applying
    // of rows. Decoding has its own measure at the end.
    const QByteArray sheet = importSheet(catalogue);
    const QList<ProductImportRow> rows = ProductExcelCodec::decode(sheet);
    require(rows.size() == kSheetRows, "the sheet reads back other rows");
    // One fixed time for both sides and all samples, so that they write the same timestamps.
    const QString now = nowIso();
    const Actor actor{u"user"_s, std::nullopt, u"bench"_s, std::nullopt};
    // SQLite allows one transaction at a time on a connection, and the baseline uses this same
    // connection. Each side therefore has to roll back before the other begins.
    const auto applyOurs = [&](const QList<ProductImportRow>& decoded) {
        c.execute(u"BEGIN IMMEDIATE"_s);
        const ProductImportResult result = ProductImporter::applyRows(c, decoded, {}, 2, actor, now);
        c.execute(u"ROLLBACK"_s);
        return result;
    };
    // An untimed run, to check that each row was counted as created, updated or skipped before
    // anything is measured.
    const ProductImportResult result = applyOurs(rows);
    std::printf("import of %d rows: %d created, %d updated, %d skipped (%d variant rows)\n", kSheetRows,
        result.created, result.updated, result.skipped, result.variantsSkipped);
    require(result.created + result.updated + result.skipped == kSheetRows, "rows went missing");
    BaselineImport baseline(handle);
    measure(
        "products_excel_import_10k", [&] { applyOurs(rows); }, [&] { baseline.apply(rows, now); }, kTiming);
    measureAlone("products_excel_decode_10k",
        [&] { require(ProductExcelCodec::decode(sheet).size() == kSheetRows, "rows"); });
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
