// Stock counts on a catalogue trimmed to 50,000 active stock items: the start (all items, one
// category), pages of lines (first, last, a search, uncounted only), one count entry and a
// completion reconciling 10,000 differences, through the repository against the same SQL run
// straight on the SQLite C API. Writes run inside a transaction that is rolled back, so every
// sample starts from the same file. Prints the query plans, then one BENCH line per measure.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/actor.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/row_values.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "inventory/inventory_audit_repository.h"
#include "products/product_repository.h"
#include "sqlite_baseline.h"
#include "stock_items_dataset.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kItems = 50'000;
constexpr int kDifferences = 10'000;
constexpr int kEntriesPerSample = 100;

// --- the baseline: the repository's statements on the C API ---

int baseStart(Statements& s, const std::optional<QString>& category, const QString& now)
{
    // Inserts the audit row, then walks the snapshot query and copies its rows into lines, a batch
    // at a time, returning the number written. The caller opens the transaction: without one, the
    // audit row would commit by itself and the release of the savepoint would commit its batch.
    sqlite3* db = s.db();
    const QString auditId = newId();
    sqlite3_stmt* audit = s.get(
        u"INSERT INTO inventory_audits (id, status, user_id, notes, applied, started_at, "
        "completed_at, created_at, updated_at) VALUES (?, 'in_progress', ?, NULL, 0, ?, NULL, ?, ?)"_s);
    bindAll(audit, {auditId, kUserId, now, now, now});
    stepDone(db, audit);
    sqlite3_stmt* items = s.get(InventoryAuditRepository::snapshotSql(category.has_value()));
    if (category) {
        bindAll(items, {*category});
    }
    // A new line starts with NULL for counted_qty and difference, which lineAt reads as not
    // counted yet. That leaves ten placeholders for twelve columns, and the values bound below
    // must follow their order.
    sqlite3_stmt* insert = s.get(
        u"INSERT INTO inventory_audit_items (id, audit_id, product_id, product_name, barcode, expected_qty, "
        "counted_qty, difference, created_at, updated_at, variant_id, variant_name) "
        "VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?)"_s);
    struct Line {
        QString productId;
        std::optional<QString> variantId, productName, variantName, barcode;
        double stock;
    };
    QList<Line> batch;
    int written = 0;
    bool more = true;
    // A step without a row clears more, and the same pass then writes the rest. With a batch size
    // of B, 2B + 1 rows are written as B, B and 1; with exactly 2B rows the last pass finds an
    // empty batch and writes nothing.
    while (more) {
        more = sqlite3_step(items) == SQLITE_ROW;
        if (more) {
            batch.append({textAt(items, 0), optionalAt(items, 1), optionalAt(items, 2), optionalAt(items, 3),
                optionalAt(items, 4), sqlite3_column_double(items, 5)});
        }
        if (batch.size() == InventoryAuditRepository::kBatchSize || (!more && !batch.isEmpty())) {
            exec(db, "SAVEPOINT batch");
            for (const Line& l : batch) {
                bindAll(insert,
                    {newId(), auditId, l.productId, l.productName.value_or(QString()),
                        optionalValue(l.barcode), l.stock, now, now, optionalValue(l.variantId),
                        optionalValue(l.variantName)});
                stepDone(db, insert);
            }
            exec(db, "RELEASE batch");
            written += static_cast<int>(batch.size());
            batch.clear();
        }
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
    // readies it for another use.
    sqlite3_reset(items);
    return written;
}

InventoryAuditItem lineAt(sqlite3_stmt* s)
{
    // Reads by position the twelve columns that SELECT * gives, in the same order as the insert in
    // baseStart lists them. A column added to the table before the last one would shift the
    // indexes here.
    InventoryAuditItem l;
    l.id = textAt(s, 0);
    l.auditId = textAt(s, 1);
    l.productId = textAt(s, 2);
    l.productName = textAt(s, 3);
    l.barcode = optionalAt(s, 4);
    l.expectedQty = sqlite3_column_double(s, 5);
    // sqlite3_column_double turns NULL into 0.0, so without this test an uncounted line would look
    // like one counted as zero. The difference below needs the same care.
    if (sqlite3_column_type(s, 6) != SQLITE_NULL) {
        l.countedQty = sqlite3_column_double(s, 6);
    }
    if (sqlite3_column_type(s, 7) != SQLITE_NULL) {
        l.difference = sqlite3_column_double(s, 7);
    }
    l.createdAt = parseIso(textAt(s, 8)).toUTC();
    l.updatedAt = parseIso(textAt(s, 9)).toUTC();
    l.variantId = optionalAt(s, 10);
    l.variantName = optionalAt(s, 11);
    return l;
}

PagedResult<InventoryAuditItem> baseLines(
    Statements& s, const QString& auditId, int page, const std::optional<QString>& search, bool uncounted)
{
    // Runs two statements from one filter: the page of rows, then the count of the whole match.
    // The condition text and its arguments come from linesFilter as a pair and must be used
    // together.
    const auto [where, args] = InventoryAuditRepository::linesFilter(auditId, search, uncounted);
    PagedResult<InventoryAuditItem> result;
    result.page = page;
    result.pageSize = InventoryAuditRepository::kLinesPageSize;
    sqlite3_stmt* rows = s.get(u"SELECT * FROM inventory_audit_items WHERE "_s + where
        + u" ORDER BY product_name ASC, variant_name ASC LIMIT ? OFFSET ?"_s);
    // The limit and offset go on a copy, because the count below has no placeholders for them.
    // Pages start at 1, so page 3 skips two pages; widening to qint64 before the multiplication
    // keeps a high page number from overflowing int.
    SqlArgs pageArgs = args;
    pageArgs << result.pageSize << qint64(page - 1) * result.pageSize;
    bindAll(rows, pageArgs);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        result.items.append(lineAt(rows));
    }
    sqlite3_reset(rows);
    sqlite3_stmt* count = s.get(u"SELECT COUNT(*) FROM inventory_audit_items WHERE "_s + where);
    bindAll(count, args);
    if (sqlite3_step(count) == SQLITE_ROW) {
        result.total = static_cast<int>(sqlite3_column_int64(count, 0));
    }
    sqlite3_reset(count);
    return result;
}

void baseEntry(Statements& s, const QString& lineId, double counted, const QString& now)
{
    sqlite3* db = s.db();
    sqlite3_stmt* read = s.get(InventoryAuditRepository::countedLineSql());
    bindAll(read, {lineId});
    if (sqlite3_step(read) != SQLITE_ROW || textAt(read, 1) != u"in_progress"_s) {
        throw std::runtime_error("baseline entry: no line in progress");
    }
    // The value has to be copied out before the reset, which ends access to the row.
    const double expected = sqlite3_column_double(read, 0);
    sqlite3_reset(read);
    sqlite3_stmt* update = s.get(
        u"UPDATE inventory_audit_items SET counted_qty = ?, difference = ?, updated_at = ? WHERE id = ?"_s);
    // The difference is counted minus expected, so 8 counted against 10 expected gives -2, a
    // shortage. A second entry replaces the first instead of adding to it.
    bindAll(update, {counted, counted - expected, now, lineId});
    stepDone(db, update);
}

double settled(double value)
{
    // Sums of doubles can leave a tiny remainder, as 0.3 - 0.1 - 0.2 gives about -2.8e-17. Values
    // of either sign strictly inside the tolerance become exactly 0; the others pass unrounded.
    return std::abs(value) < kStockTolerance ? 0.0 : value;
}

// One "adjustment" as `ProductRepository::changeStock` writes it, negatives allowed.
void baseChangeStock(Statements& s, const QString& productId, const std::optional<QString>& variantId,
    double qty, const QString& auditId, const QString& now)
{
    // qty is a signed change. Without a variant it goes onto the product row; with one it goes
    // onto the variant row, and the product row is then recalculated from its variants. Both paths
    // end in one movement row. The updates and the movement belong together, so the caller must
    // hold a transaction.
    sqlite3* db = s.db();
    sqlite3_stmt* product
        = s.get(u"SELECT stock_qty, name, has_variants FROM products WHERE id = ? LIMIT ?"_s);
    bindAll(product, {productId, 1});
    if (sqlite3_step(product) != SQLITE_ROW) {
        throw std::runtime_error("baseline: product gone");
    }
    const double productStock = sqlite3_column_double(product, 0);
    sqlite3_reset(product);
    double after = 0;
    if (!variantId) {
        after = settled(productStock + qty);
        sqlite3_stmt* update = s.get(u"UPDATE products SET stock_qty = ?, updated_at = ? WHERE id = ?"_s);
        bindAll(update, {after, now, productId});
        stepDone(db, update);
    } else {
        // Matching on product_id as well means that a variant belonging to another product counts
        // as missing and throws.
        sqlite3_stmt* variant = s.get(
            u"SELECT stock_qty, name FROM product_variants WHERE id = ? AND product_id = ? LIMIT ?"_s);
        bindAll(variant, {*variantId, productId, 1});
        if (sqlite3_step(variant) != SQLITE_ROW) {
            throw std::runtime_error("baseline: variant gone");
        }
        after = settled(sqlite3_column_double(variant, 0) + qty);
        sqlite3_reset(variant);
        sqlite3_stmt* update
            = s.get(u"UPDATE product_variants SET stock_qty = ?, updated_at = ? WHERE id = ?"_s);
        bindAll(update, {after, now, *variantId});
        stepDone(db, update);
        // The product row follows its variants only while has_variants is set. With the flag at 0
        // it stays as it was, though the variant and the movement are still written.
        sqlite3_stmt* flag = s.get(u"SELECT has_variants FROM products WHERE id = ? LIMIT ?"_s);
        bindAll(flag, {productId, 1});
        const bool varied = sqlite3_step(flag) == SQLITE_ROW && sqlite3_column_double(flag, 0) != 0.0;
        sqlite3_reset(flag);
        if (varied) {
            // This must come after the variant's update, so that the sum holds the new quantity.
            // Active variants of 5 and 7 with an inactive 3, and +1 on the first, give 6 + 7 = 13.
            // With no active variant COALESCE gives 0.
            sqlite3_stmt* sum = s.get(u"SELECT COALESCE(SUM(stock_qty), 0) AS total FROM product_variants "
                                      "WHERE product_id = ? AND is_active = 1"_s);
            bindAll(sum, {productId});
            const double total = sqlite3_step(sum) == SQLITE_ROW ? sqlite3_column_double(sum, 0) : 0.0;
            sqlite3_reset(sum);
            // The product takes both prices from its cheapest active variant; among equal sale
            // prices the lowest position wins. The two are read from one row, so the cost belongs
            // to the sale price beside it.
            sqlite3_stmt* cheapest
                = s.get(u"SELECT sale_price, cost_price FROM product_variants WHERE product_id = ? "
                        "AND is_active = 1 ORDER BY sale_price ASC, position ASC LIMIT ?"_s);
            bindAll(cheapest, {productId, 1});
            if (sqlite3_step(cheapest) == SQLITE_ROW) {
                const qint64 sale = sqlite3_column_int64(cheapest, 0);
                const qint64 cost = sqlite3_column_int64(cheapest, 1);
                sqlite3_reset(cheapest);
                sqlite3_stmt* sync
                    = s.get(u"UPDATE products SET cost_price = ?, sale_price = ?, stock_qty = ?, "
                            "updated_at = ? WHERE id = ?"_s);
                bindAll(sync, {cost, sale, settled(total), now, productId});
                stepDone(db, sync);
            } else {
                // No active variant is left to take prices from, so the product keeps its own and
                // gets the stock total, which is 0 here.
                sqlite3_reset(cheapest);
                sqlite3_stmt* sync
                    = s.get(u"UPDATE products SET stock_qty = ?, updated_at = ? WHERE id = ?"_s);
                bindAll(sync, {settled(total), now, productId});
                stepDone(db, sync);
            }
        }
    }
    sqlite3_stmt* movement = s.get(u"INSERT INTO stock_movements (created_at, id, product_id, qty, reason, "
                                   "reference_id, reference_type, stock_after, type, user_id, variant_id) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // The values follow the column list, which is alphabetical. stock_after is the stock of the
    // row that was changed: for a variant its own new quantity, not the product's total.
    bindAll(movement,
        {now, newId(), productId, qty, u"Inventory audit reconciliation"_s, auditId, u"inventory_audit"_s,
            after, u"adjustment"_s, kUserId, optionalValue(variantId)});
    stepDone(db, movement);
}

int baseComplete(Statements& s, const QString& auditId, const QString& now)
{
    // Checks that the audit exists, applies the lines that adjustmentsSql yields through
    // baseChangeStock and returns how many there were. Closing the audit comes last, so an
    // exception on the way leaves it unmarked.
    sqlite3* db = s.db();
    sqlite3_stmt* audit = s.get(u"SELECT * FROM inventory_audits WHERE id = ? LIMIT ?"_s);
    bindAll(audit, {auditId, 1});
    if (sqlite3_step(audit) != SQLITE_ROW) {
        throw std::runtime_error("baseline: no audit");
    }
    sqlite3_reset(audit);
    sqlite3_stmt* lines = s.get(InventoryAuditRepository::adjustmentsSql());
    bindAll(lines, {auditId});
    struct Line {
        QString productId;
        std::optional<QString> variantId;
        double difference;
    };
    QList<Line> batch;
    int made = 0;
    bool more = true;
    while (more) {
        more = sqlite3_step(lines) == SQLITE_ROW;
        if (more) {
            batch.append({textAt(lines, 1), optionalAt(lines, 2), sqlite3_column_double(lines, 3)});
        }
        if (batch.size() == InventoryAuditRepository::kBatchSize || (!more && !batch.isEmpty())) {
            for (const Line& l : batch) {
                baseChangeStock(s, l.productId, l.variantId, l.difference, auditId, now);
            }
            made += static_cast<int>(batch.size());
            batch.clear();
        }
    }
    sqlite3_reset(lines);
    sqlite3_stmt* done
        = s.get(u"UPDATE inventory_audits SET applied = ?, completed_at = ?, status = ?, updated_at = ? "
                "WHERE id = ?"_s);
    bindAll(done, {1, now, u"completed"_s, now, auditId});
    stepDone(db, done);
    return made;
}

qint64 lineCount(Connection& c)
{
    // Counts the lines of the whole table, not of one audit. It can stand for a single start
    // because the starts are checked before the kept audit is written.
    return c.rawQuery(u"SELECT COUNT(*) AS n FROM inventory_audit_items"_s)
        .first()
        .value(u"n"_s)
        .toLongLong();
}

double stockChecksum(Connection& c)
{
    // TOTAL gives 0.0 for an empty table, where SUM would give NULL and make the whole addition
    // NULL. Products and variants are added together, so a change to an active variant whose
    // product follows it moves the result twice.
    return c
        .rawQuery(u"SELECT (SELECT TOTAL(stock_qty) FROM products) + (SELECT TOTAL(stock_qty) FROM "
                  "product_variants) AS total"_s)
        .first()
        .value(u"total"_s)
        .toDouble();
}

int run()
{
    // Declaration order matters here: locals are destroyed in reverse, so the statements go before
    // the connection, and the folder with the database file goes last.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const CachedCatalogue cached = cachedCatalogue(CatalogueStart::schema, u"items%1-1"_s.arg(kItems),
        [](Connection& c, const Catalogue&) { trimCatalogue(c, kItems); });
    const Catalogue& catalogue = cached.catalogue;
    const QString path = dir.filePath(u"bench.db"_s);
    // The count kept below is committed, so the work happens on a copy and the cached file stays
    // as it was.
    copyDataset(cached.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    const qint64 active = c.rawQuery(u"SELECT COUNT(*) AS n FROM stock_items WHERE is_active = 1"_s)
                              .first()
                              .value(u"n"_s)
                              .toLongLong();
    require(active == kItems, "50,000 active stock items");
    // The baseline borrows the connection's own handle. Both sides therefore share one transaction
    // state, and lineCount and stockChecksum, which go through c, can see what the baseline has
    // written before it is rolled back.
    sqlite3* db = c.raw().getHandle();
    Statements statements(db);
    const Actor actor{u"user"_s, kUserId, u"Bench"_s, std::nullopt};
    const QString now = nowIso();
    const QString category = catalogue.categoryIds.at(3);

    printPlan(c, "inventory_count_snapshot_all", InventoryAuditRepository::snapshotSql(false));
    printPlan(
        c, "inventory_count_snapshot_category", InventoryAuditRepository::snapshotSql(true), {category});

    // The starts, rolled back each time.
    const std::pair<const char*, std::optional<QString>> starts[]
        = {{"inventory_count_start_all", std::nullopt}, {"inventory_count_start_category", category}};
    // Each start runs once on both sides and must write the same number of lines before it is
    // timed. The count is read before the rollback, which takes the lines away again.
    for (const auto& [name, scope] : starts) {
        c.execute(u"BEGIN IMMEDIATE"_s);
        InventoryAuditRepository::startAudit(c, scope, std::nullopt, kUserId, actor, now);
        const qint64 ours = lineCount(c);
        c.execute(u"ROLLBACK"_s);
        exec(db, "BEGIN IMMEDIATE");
        const int base = baseStart(statements, scope, now);
        const qint64 baseCount = lineCount(c);
        exec(db, "ROLLBACK");
        require(ours == baseCount && ours == base && ours > 0, name);
        std::printf("%s: %lld lines\n", name, static_cast<long long>(ours));
        // The begin and the rollback are inside the timed part on both sides. scope is captured by
        // copy under its own name, since C++17 does not let a lambda capture a structured binding
        // directly.
        measure(
            name,
            [&, scope = scope] {
                c.execute(u"BEGIN IMMEDIATE"_s);
                InventoryAuditRepository::startAudit(c, scope, std::nullopt, kUserId, actor, now);
                c.execute(u"ROLLBACK"_s);
            },
            [&, scope = scope] {
                exec(db, "BEGIN IMMEDIATE");
                baseStart(statements, scope, now);
                exec(db, "ROLLBACK");
            },
            MeasureOptions{.samples = 7, .warmups = 1, .budgetMs = 4'000, .minSamples = 3});
    }

    // The count the lines, entries and completion work on, kept, with kDifferences lines counted off.
    c.execute(u"BEGIN IMMEDIATE"_s);
    const InventoryAudit audit
        = InventoryAuditRepository::startAudit(c, std::nullopt, std::nullopt, kUserId, actor, now);
    // Sets an even rowid 1 above its expected quantity and an odd one 2 below, so 40 expected on
    // rowid 7 becomes 38 with a difference of -2. No difference is 0, so the first 10,000 lines by
    // product name give exactly that many adjustments.
    c.execute(u"UPDATE inventory_audit_items SET counted_qty = expected_qty + (CASE WHEN rowid % 2 = 0 THEN "
              u"1 ELSE -2 END), "
              "difference = (CASE WHEN rowid % 2 = 0 THEN 1 ELSE -2 END) WHERE id IN (SELECT id FROM "
              "inventory_audit_items WHERE audit_id = ? ORDER BY product_name LIMIT ?)"_s,
        {audit.id, kDifferences});
    c.execute(u"COMMIT"_s);

    const InventoryAuditItem first = InventoryAuditRepository::listAuditItems(c, audit.id, 1).items.first();
    // Takes the first word, the space and two more characters: "Green tea" has its space at 5, so
    // 8 characters give "Green te". A name without a space gives -1 + 3, its first 2 characters.
    const QString prefix = first.productName.left(first.productName.indexOf(u' ') + 3);
    struct Listing {
        const char* name;
        int page;
        std::optional<QString> search;
        bool uncounted;
    };
    const Listing listings[] = {
        {"inventory_count_lines_page1", 1, std::nullopt, false},
        {"inventory_count_lines_last_page", kItems / InventoryAuditRepository::kLinesPageSize, std::nullopt,
            false},
        {"inventory_count_lines_search", 1, prefix, false},
        {"inventory_count_lines_uncounted", 1, std::nullopt, true},
    };
    for (const Listing& l : listings) {
        const auto [where, args] = InventoryAuditRepository::linesFilter(audit.id, l.search, l.uncounted);
        SqlArgs pageArgs = args;
        pageArgs << InventoryAuditRepository::kLinesPageSize
                 << qint64(l.page - 1) * InventoryAuditRepository::kLinesPageSize;
        printPlan(c, l.name,
            u"SELECT * FROM inventory_audit_items WHERE "_s + where
                + u" ORDER BY product_name ASC, variant_name ASC LIMIT ? OFFSET ?"_s,
            pageArgs);
        printPlan(c, std::string(l.name) + "_count",
            u"SELECT COUNT(*) FROM inventory_audit_items WHERE "_s + where, args);
        const auto ours = [&] {
            return InventoryAuditRepository::listAuditItems(c, audit.id, l.page, l.search, l.uncounted);
        };
        const auto base = [&] { return baseLines(statements, audit.id, l.page, l.search, l.uncounted); };
        // One run of each side is compared before the timing. An empty page fails too, since two
        // empty results would agree without proving anything.
        const PagedResult<InventoryAuditItem> a = ours();
        const PagedResult<InventoryAuditItem> b = base();
        require(a.items == b.items && a.total == b.total && !a.items.isEmpty(), l.name);
        std::printf(
            "%s: %d of %d lines on page %d\n", l.name, static_cast<int>(a.items.size()), a.total, l.page);
        measure(
            l.name, [&] { ours(); }, [&] { base(); });
    }

    // Entries on lines past the counted ones, each matching its expected quantity, so that the
    // reconciliation below still finds kDifferences differences.
    printPlan(c, "inventory_count_entry", InventoryAuditRepository::countedLineSql(), {first.id});
    // The list is fetched once and kept, because a recorded line drops out of the uncounted filter
    // and a new query would return others.
    const QList<InventoryAuditItem> entryLines
        = InventoryAuditRepository::listAuditItems(c, audit.id, 3, std::nullopt, true).items;
    require(entryLines.size() == InventoryAuditRepository::kLinesPageSize, "lines to count");
    // Both sides draw from this one counter, so entries walk on through the page from sample to
    // sample and wrap at its end. A line met again gets the same quantity as before.
    int turn = 0;
    measure(
        "inventory_count_entry",
        [&] {
            for (int i = 0; i < kEntriesPerSample; ++i) {
                const InventoryAuditItem& line = entryLines.at((turn++) % entryLines.size());
                // An entry commits in its own transaction, so the cost of a commit is part of the
                // figure. Storing the expected quantity gives a difference of 0 and leaves the
                // number of adjustments alone.
                c.execute(u"BEGIN IMMEDIATE"_s);
                InventoryAuditRepository::recordAuditCount(c, line.id, line.expectedQty, actor, now);
                c.execute(u"COMMIT"_s);
            }
        },
        [&] {
            for (int i = 0; i < kEntriesPerSample; ++i) {
                const InventoryAuditItem& line = entryLines.at((turn++) % entryLines.size());
                exec(db, "BEGIN IMMEDIATE");
                baseEntry(statements, line.id, line.expectedQty, now);
                exec(db, "COMMIT");
            }
        },
        MeasureOptions{.divisor = kEntriesPerSample});

    printPlan(c, "inventory_count_complete_lines", InventoryAuditRepository::adjustmentsSql(), {audit.id});
    // Both completions start from the same state, as each is rolled back. The checksums must be
    // taken inside the transactions, since after the rollback they would show the old stock. They
    // are compared with a margin because sums of doubles taken in another order can differ
    // slightly.
    c.execute(u"BEGIN IMMEDIATE"_s);
    const int oursMade = InventoryAuditRepository::completeAudit(c, audit.id, true, actor, now);
    const double oursStock = stockChecksum(c);
    c.execute(u"ROLLBACK"_s);
    exec(db, "BEGIN IMMEDIATE");
    const int baseMade = baseComplete(statements, audit.id, now);
    const double baseStock = stockChecksum(c);
    exec(db, "ROLLBACK");
    require(oursMade == kDifferences && baseMade == kDifferences && std::abs(oursStock - baseStock) < 1e-6,
        "inventory_count_complete_10000");
    measure(
        "inventory_count_complete_10000",
        [&] {
            // The rollback undoes the completion and its stock changes, so the next sample has the
            // full set of differences to apply again.
            c.execute(u"BEGIN IMMEDIATE"_s);
            InventoryAuditRepository::completeAudit(c, audit.id, true, actor, now);
            c.execute(u"ROLLBACK"_s);
        },
        [&] {
            exec(db, "BEGIN IMMEDIATE");
            baseComplete(statements, audit.id, now);
            exec(db, "ROLLBACK");
        },
        MeasureOptions{.samples = 7, .warmups = 1, .budgetMs = 6'000, .minSamples = 3});
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
