// The stock journal list of the inventory screen and the names of its page, through the
// repositories against the same SQL run straight on the SQLite C API, on one generated database
// of 20,000 products (a fifth with three variants each) and 1,000,000 movements over two years.
// The database is generated once and kept (see dataset_cache.h). Prints the query plans, then one
// BENCH line per measure.
#include "bench_harness.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "products/product_repository.h"
#include "products/stock_movement_repository.h"
#include "sqlite_baseline.h"
#include "stock_journal_dataset.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kProducts = 20'000;
constexpr int kVariantsPerProduct = 3;
constexpr int kMovements = 1'000'000;
// Part of the kept database's name: bump it whenever `generateStockJournal` writes other rows, so that no run
// measures a journal of the old rows.
constexpr int kGeneratorVersion = 1;

// Reads columns by position, so the select list must keep this order, with the variant id last at
// 10. The variant's name is not in the row; `basePage` fills it in afterwards.
StockMovement movementAt(sqlite3_stmt* s)
{
    StockMovement m;
    m.id = textAt(s, 0);
    m.productId = textAt(s, 1);
    m.type = textAt(s, 2);
    m.qty = sqlite3_column_double(s, 3);
    m.stockAfter = sqlite3_column_double(s, 4);
    m.reason = optionalAt(s, 5);
    m.referenceType = optionalAt(s, 6);
    m.referenceId = optionalAt(s, 7);
    m.userId = optionalAt(s, 8);
    m.createdAt = parseIso(textAt(s, 9)).toUTC();
    m.variantId = optionalAt(s, 10);
    return m;
}

// For 3 and a comma this gives "?,?,?"; for 0 it gives an empty string.
QString placeholders(int n, const QString& separator)
{
    QStringList marks;
    for (int i = 0; i < n; ++i) {
        marks << u"?"_s;
    }
    return marks.join(separator);
}

// One journal page as the repository reads it: rows, the names of their variants, the total.
PagedResult<StockMovement> basePage(Statements& statements, int page, const MovementFilter& filter)
{
    // The SQL text and arguments come from the repository itself, so both sides of the measure run
    // the same list and count statements.
    const MovementListSql sql = StockMovementRepository::listMovementsSql(page, filter);
    PagedResult<StockMovement> result;
    result.page = page;
    result.pageSize = StockMovementRepository::kPageSize;
    sqlite3_stmt* rows = statements.get(sql.select);
    bindAll(rows, sql.selectArgs);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        result.items.append(movementAt(rows));
    }
    // Ends the read; SQLite rejects new bindings on a statement that has been stepped and not
    // reset.
    sqlite3_reset(rows);

    // Collects each variant id once, in order of first appearance: rows with variants A, B, A give
    // two arguments and two marks.
    SqlArgs ids;
    QSet<QString> seen;
    for (const StockMovement& m : std::as_const(result.items)) {
        if (m.variantId && !seen.contains(*m.variantId)) {
            seen.insert(*m.variantId);
            ids << *m.variantId;
        }
    }
    // A page without variants skips the name lookup altogether.
    if (!ids.isEmpty()) {
        QHash<QString, QString> names;
        sqlite3_stmt* lookup = statements.get(u"SELECT id, name FROM product_variants WHERE id IN ("_s
            + placeholders(int(ids.size()), u","_s) + u")"_s);
        bindAll(lookup, ids);
        while (sqlite3_step(lookup) == SQLITE_ROW) {
            names.insert(textAt(lookup, 0), textAt(lookup, 1));
        }
        sqlite3_reset(lookup);
        for (StockMovement& m : result.items) {
            if (m.variantId) {
                // A variant id with no matching row leaves the name unset instead of setting an
                // empty one.
                const auto found = names.constFind(*m.variantId);
                m.variantName = found == names.cend() ? std::nullopt : std::optional<QString>(found.value());
            }
        }
    }

    // The total covers all rows that match the filter, not just this page, so it needs its own
    // statement and arguments.
    sqlite3_stmt* count = statements.get(sql.count);
    bindAll(count, sql.countArgs);
    if (sqlite3_step(count) == SQLITE_ROW) {
        result.total = static_cast<int>(sqlite3_column_int64(count, 0));
    }
    sqlite3_reset(count);
    return result;
}

// Looks up product names with one IN query. Repeated ids are bound once, and an id without a
// product is simply absent from the result. An empty list still runs the query, as SQLite accepts
// `IN ()` and returns no rows.
QHash<QString, QString> baseNames(Statements& statements, const QList<QString>& ids)
{
    QSet<QString> seen;
    SqlArgs args;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            args << id;
        }
    }
    QHash<QString, QString> names;
    sqlite3_stmt* s = statements.get(
        u"SELECT id, name FROM products WHERE id IN ("_s + placeholders(int(args.size()), u", "_s) + u")"_s);
    bindAll(s, args);
    while (sqlite3_step(s) == SQLITE_ROW) {
        names.insert(textAt(s, 0), textAt(s, 1));
    }
    sqlite3_reset(s);
    return names;
}

// Gets the kept dataset, works on a copy of it, prints all list plans, then checks and times each
// listing, and last the product names of the first listing's page. Each check comes before its
// timing, so a differing result stops the measure from being taken.
int run()
{
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    // The name becomes stock-journal-g1-p20000-m1000000, so a change to any of these three numbers
    // asks for another dataset.
    const QString cached
        = cachedDataset(u"stock-journal-g%1-p%2-m%3"_s.arg(kGeneratorVersion).arg(kProducts).arg(kMovements),
            [](Connection& c) {
                createSchema(c);
                const auto started = std::chrono::steady_clock::now();
                // No ANALYZE: the program's own file has no statistics, so the planner sees what it
                // sees there.
                const StockJournal generated
                    = generateStockJournal(c.raw().getHandle(), {kProducts, kVariantsPerProduct, kMovements});
                // `variantsOf` has one entry per product with variants, so 4,000 entries print as
                // 12,000 variants.
                std::printf("generated %d products, %d variants and %d movements in %.1f s\n", kProducts,
                    static_cast<int>(generated.variantsOf.size()) * kVariantsPerProduct, kMovements,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
                return journalFacts(generated);
            });
    // The journal is rebuilt from the stored facts even right after generating, so a fresh and a
    // kept dataset take the same path.
    const StockJournal data = journalFrom(datasetFacts(cached));
    const QString path = dir.filePath(u"bench.db"_s);
    // The journal mode set below and the reads that follow act on this copy, not on the kept file.
    copyDataset(cached, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    // Borrowed from `c`, which must outlive its use. Both sides share this one connection and
    // therefore its page cache.
    sqlite3* db = c.raw().getHandle();
    Statements statements(db);

    // The first product must have variants, because `first()` below needs a non-empty list; the
    // second stands for the product filter without a variant.
    const QString plain = data.productIds.at(1);
    const QString varied = data.productIds.at(0);
    const QString variant = data.variantsOf.value(varied).first();
    // Day 400 of a journal of about two years leaves room for the 30-day range, which ends just
    // before day 430.
    const QDateTime day = data.start.addDays(400);
    // One millisecond short of 24 hours, 86,399,999 ms after `day`, so the range stops before the
    // next day's first instant.
    const QDateTime dayEnd = day.addMSecs(24LL * 3600 * 1000 - 1);
    const QDateTime monthEnd = day.addDays(30).addMSecs(-1);
    struct Listing {
        const char* name;
        int page;
        MovementFilter filter;
    };
    // Filter values go by position: product, variant, type, from, to.
    const Listing listings[] = {
        {"inventory_movements_page1", 1, {}},
        {"inventory_movements_page100", 100, {}},
        {"inventory_movements_by_product", 1,
            {plain, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"inventory_movements_by_variant", 1, {varied, variant, std::nullopt, std::nullopt, std::nullopt}},
        {"inventory_movements_by_type", 1,
            {std::nullopt, std::nullopt, u"damage"_s, std::nullopt, std::nullopt}},
        {"inventory_movements_one_day", 1, {std::nullopt, std::nullopt, std::nullopt, day, dayEnd}},
        {"inventory_movements_one_month", 1, {std::nullopt, std::nullopt, std::nullopt, day, monthEnd}},
        {"inventory_movements_product_month", 1, {plain, std::nullopt, std::nullopt, day, monthEnd}},
    };
    for (const Listing& l : listings) {
        const MovementListSql sql = StockMovementRepository::listMovementsSql(l.page, l.filter);
        printPlan(c, l.name, sql.select, sql.selectArgs);
        printPlan(c, std::string(l.name) + "_count", sql.count, sql.countArgs);
    }

    QList<QString> pageProducts;
    for (const Listing& l : listings) {
        const auto ours = [&] { return StockMovementRepository::listMovements(c, l.page, l.filter); };
        const auto base = [&] { return basePage(statements, l.page, l.filter); };
        const PagedResult<StockMovement> a = ours();
        const PagedResult<StockMovement> b = base();
        // The non-empty condition matters: two empty pages would compare equal and the timing
        // would cover no rows.
        require(a.items == b.items && a.total == b.total && !a.items.isEmpty(), l.name);
        std::printf(
            "%s: %d of %d movements on page %d\n", l.name, static_cast<int>(a.items.size()), a.total, l.page);
        // Only the first listing fills this, since later ones find it non-empty. Repeated product
        // ids stay in, as a page's rows would give them.
        if (pageProducts.isEmpty()) {
            for (const StockMovement& m : a.items) {
                pageProducts << m.productId;
            }
        }
        measure(
            l.name, [&] { ours(); }, [&] { base(); });
    }

    // The plan needs one mark per distinct id, matching the query in `baseNames`; the set's order
    // does not matter inside IN.
    const QSet<QString> distinct(pageProducts.begin(), pageProducts.end());
    printPlan(c, "inventory_movements_names",
        u"SELECT id, name FROM products WHERE id IN ("_s + placeholders(int(distinct.size()), u", "_s)
            + u")"_s,
        SqlArgs(distinct.begin(), distinct.end()));
    // Both sides get the list with its repeats, so removing them is part of the work `baseNames`
    // is timed on.
    require(ProductRepository::productNamesById(c, pageProducts) == baseNames(statements, pageProducts)
            && !pageProducts.isEmpty(),
        "inventory_movements_names");
    measure(
        "inventory_movements_names", [&] { ProductRepository::productNamesById(c, pageProducts); },
        [&] { baseNames(statements, pageProducts); });
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
