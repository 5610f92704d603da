// Recording, paying and cancelling purchases, supplier payments, numbering and the purchase and
// ledger lists, through the repositories against the same SQL run straight on the SQLite C API, on
// one generated database of 100,000 purchases with about 400,000 lines from 2,000 suppliers over the
// product catalogue, generated once and kept (see dataset_cache.h). Every write runs in a transaction
// that is rolled back on both sides, so that each sample finds the same rows. Prints the query
// plans, then one BENCH line per measure. "--small" runs on a tenth of the purchases, to check the
// program quickly.
#include "bench_harness.h"
#include "core/clock.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "purchases/purchase_repository.h"
#include "purchases/supplier_repository.h"
#include "purchases_dataset.h"
#include "sqlite_baseline.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Set by main before runMain calls run, and read there twice: for the size of the dataset and for
// the time budget of the last measure.
bool g_small = false;

// %1 takes the result of whereOf. The rowid breaks ties between equal created_at values, so a row
// cannot move between pages. LIMIT is bound before OFFSET, after the values of the condition.
const QString kPurchasePage
    = u"SELECT * FROM \"purchases\"%1 ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
// Takes the same %1 and the same leading values as kPurchasePage, so that the count covers the
// rows the page is cut from.
const QString kPurchaseCount = u"SELECT COUNT(*) AS cnt FROM \"purchases\"%1"_s;
const QString kEntryPage = u"SELECT * FROM \"supplier_transactions\" WHERE supplier_id = ? "
                           "ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kEntryCount = u"SELECT COUNT(*) AS cnt FROM \"supplier_transactions\" WHERE supplier_id = ?"_s;
const QString kNumberCount
    = u"SELECT COUNT(*) AS cnt FROM \"purchases\" WHERE purchase_no >= ? AND purchase_no < ?"_s;
const QString kPurchaseById = u"SELECT * FROM \"purchases\" WHERE id = ? LIMIT ?"_s;
const QString kItemsOf
    = u"SELECT * FROM \"purchase_items\" WHERE purchase_id = ? ORDER BY created_at ASC, rowid ASC"_s;
// The oldest received come first, which decides the purchases a payment settles. A purchase whose
// paid_amount has reached its total no longer matches, so running this again after payments gives
// the next ones.
const QString kOpenPurchases
    = u"SELECT id, purchase_no, total, paid_amount FROM \"purchases\" WHERE supplier_id = "
      "? AND status = ? AND paid_amount < total ORDER BY received_at ASC, created_at ASC, "
      "rowid ASC LIMIT ?"_s;
const QString kReadBalance = u"SELECT balance FROM \"suppliers\" WHERE id = ? LIMIT ?"_s;
const QString kWriteBalance = u"UPDATE \"suppliers\" SET \"balance\" = ?, \"updated_at\" = ? WHERE id = ?"_s;
// The columns stand in alphabetical order, as in the other INSERTs here. The values are bound by
// position, so a change of this list needs the same change in Baseline::entry.
const QString kInsertEntry
    = u"INSERT INTO \"supplier_transactions\" (\"amount\", \"balance_after\", \"created_at\", "
      "\"id\", \"notes\", \"reference_id\", \"reference_type\", \"supplier_id\", \"type\", "
      "\"user_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
const QString kReadStock = u"SELECT stock_qty, name, has_variants FROM \"products\" WHERE id = ? LIMIT ?"_s;
const QString kWriteStock = u"UPDATE \"products\" SET \"stock_qty\" = ?, \"updated_at\" = ? WHERE id = ?"_s;
const QString kWriteCost = u"UPDATE \"products\" SET \"cost_price\" = ?, \"updated_at\" = ? WHERE id = ?"_s;
const QString kInsertMovement
    = u"INSERT INTO \"stock_movements\" (\"created_at\", \"id\", \"product_id\", \"qty\", "
      "\"reason\", \"reference_id\", \"reference_type\", \"stock_after\", \"type\", "
      "\"user_id\", \"variant_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
// Sixteen columns bound by position: the list of values in the purchases_create_5_lines baseline
// must follow this order exactly.
const QString kInsertPurchase
    = u"INSERT INTO \"purchases\" (\"created_at\", \"discount_amount\", \"id\", \"invoice_ref\", "
      "\"notes\", \"paid_amount\", \"payment_method\", \"purchase_no\", \"received_at\", "
      "\"status\", \"subtotal\", \"supplier_id\", \"tax_amount\", \"total\", \"updated_at\", "
      "\"user_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
const QString kInsertItem
    = u"INSERT INTO \"purchase_items\" (\"created_at\", \"id\", \"line_total\", \"product_id\", "
      "\"purchase_id\", \"qty\", \"unit_cost\", \"variant_id\", \"variant_name\") "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
// Writes the new paid amount as a finished value, so the caller must have read the old one first,
// unlike kAddPaid, which adds to what is stored.
const QString kPayPurchase
    = u"UPDATE \"purchases\" SET \"paid_amount\" = ?, \"updated_at\" = ? WHERE id = ?"_s;
const QString kAddPaid = u"UPDATE purchases SET paid_amount = paid_amount + ?, updated_at = ? WHERE id = ?"_s;
const QString kCancelPurchase
    = u"UPDATE \"purchases\" SET \"notes\" = ?, \"status\" = ?, \"updated_at\" = ? WHERE id = ?"_s;

// An empty condition gives an empty string, so %1 vanishes and the statement reads the whole
// table. The condition itself carries question marks, with its values passed apart.
QString whereOf(const QString& condition)
{
    return condition.isEmpty() ? QString() : u" WHERE "_s + condition;
}

// The baseline side: the statements the repositories run, with the values the C API gives.
class Baseline {
public:
    // Borrows the handle and does not close it. In run the Baseline is declared after the
    // Connection that owns the handle, so it is destroyed first.
    explicit Baseline(sqlite3* db)
        : m_db(db)
        , m_statements(db)
    {
    }

    // Hands back a statement ready to be stepped. SQLite refuses to bind to a statement that has
    // been stepped and not reset, so whoever steps the result must reset it before the same SQL is
    // bound again.
    sqlite3_stmt* bound(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* s = m_statements.get(sql);
        bindAll(s, args);
        return s;
    }
    void run(const QString& sql, const SqlArgs& args) { stepDone(m_db, bound(sql, args)); }
    // Gives 0 when there is no row, so an unknown supplier looks like one with a balance of 0. The
    // value is taken before the reset, after which the row can no longer be read.
    qint64 firstInt(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* s = bound(sql, args);
        const qint64 value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        return value;
    }
    double firstReal(const QString& sql, const SqlArgs& args)
    {
        sqlite3_stmt* s = bound(sql, args);
        const double value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
        sqlite3_reset(s);
        return value;
    }
    // Page rows and count, the rows read column by column as a record does.
    int page(const QString& pageSql, const QString& countSql, const SqlArgs& args, int page, int pageSize)
    {
        // The page size and offset go onto a copy, because the count below needs args without
        // them. The product is computed in 64 bits, so a deep page cannot overflow an int. Page 3
        // of 25 rows skips 50.
        sqlite3_stmt* rows = bound(pageSql, SqlArgs(args) << pageSize << qint64(page - 1) * pageSize);
        int n = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(rows);
            for (int i = 0; i < columns; ++i) {
                // The type is asked before the value is read, since SQLite leaves it undefined
                // after a conversion. Whatever is not text is read as an integer: NULL gives 0 and
                // a real loses its fraction. The sum itself carries no meaning, it just makes each
                // column be read.
                if (sqlite3_column_type(rows, i) == SQLITE_TEXT) {
                    m_sink += textAt(rows, i).size();
                } else {
                    m_sink += sqlite3_column_int64(rows, i);
                }
            }
            ++n;
        }
        sqlite3_reset(rows);
        // The count is run for its cost and its result dropped. The return value is the number of
        // rows on this page, not the total.
        firstInt(countSql, args);
        return n;
    }
    // One ledger entry as `SupplierRepository::addTransaction` writes it; returns the balance after.
    qint64 entry(const QString& supplierId, const QString& type, qint64 amount, const QVariant& notes,
        const QVariant& purchaseId, const QString& userId, const QString& now)
    {
        // The amount is signed: credit raises what is owed to the supplier and a payment lowers
        // it. A balance of 5000 with an amount of -1 gives 4999, which goes into both the entry
        // and the supplier's row, so the two agree. The read has to come before the write within
        // one transaction.
        const qint64 after = firstInt(kReadBalance, {supplierId, 1}) + amount;
        // Without a purchase id the reference type is written as NULL too, so an entry never names
        // a kind of reference without its id.
        run(kInsertEntry,
            {amount, after, now, newId(), notes, purchaseId,
                purchaseId.isNull() ? QVariant() : QVariant(u"purchase"_s), supplierId, type, userId});
        run(kWriteBalance, {after, now, supplierId});
        return after;
    }
    // One stock change of a product without variants, as `ProductRepository::changeStock` writes it.
    void stock(const QString& productId, double qty, const QString& type, const QVariant& reason,
        const QString& purchaseId, const QString& userId, const QString& now)
    {
        // The quantity is signed as well: recording a purchase passes 3 and cancelling one passes
        // -3. The same result goes into the product and into stock_after of the movement.
        const double after = firstReal(kReadStock, {productId, 1}) + qty;
        run(kWriteStock, {after, now, productId});
        run(kInsertMovement,
            {now, newId(), productId, qty, reason, purchaseId, u"purchase"_s, after, type, userId,
                QVariant()});
    }

private:
    sqlite3* m_db;
    Statements m_statements;
    qint64 m_sink = 0;
};

// Works through one connection from start to end. The query plans are printed before the first
// measure, and the list, ledger and numbering sections check that both sides agree before they are
// timed. An exception from a failed check leaves the function, so the measures after it do not
// run.
int run()
{
    const PurchasesDatasetSize size = PurchasesDatasetSize::forRun(g_small);
    // Declared before the connection, so it is destroyed after it: the database is closed by the
    // time its folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const PurchasesDataset data = cachedPurchasesDataset(size);
    const QString path = dir.filePath(u"bench.db"_s);
    // The measures run on a copy in the temporary folder. The journal mode set below is stored in
    // the database file, so it changes the copy and not the kept dataset.
    copyDataset(data.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("the purchases: %d purchases, %d lines, %d supplier entries\n", data.purchases, data.lines,
        data.entries);
    // Both sides share this one handle, and with it the page cache and settings. It is also what
    // makes rolledBack work for the baseline: the transaction opened through c covers the
    // statements that base runs.
    sqlite3* db = c.raw().getHandle();
    Baseline base(db);
    const Actor actor{u"user"_s, data.userId, u"Bench User"_s, std::nullopt};
    const QString heavy = data.heaviestSupplierId;
    // IMMEDIATE takes the write lock at the start rather than at the first write. SQLite does not
    // nest BEGIN, so the work must not open a transaction of its own. Both sides pay for the BEGIN
    // and the ROLLBACK, and the cost of a commit is in neither.
    const auto rolledBack = [&c](const std::function<void()>& work) {
        c.execute(u"BEGIN IMMEDIATE"_s);
        work();
        c.execute(u"ROLLBACK"_s);
    };

    // --- lists ---
    const QDateTime monthFrom(data.busiestDay.addDays(-15), QTime(0, 0), Qt::UTC);
    // The upper bound is compared with <=, so it is the last millisecond of its day. The window is
    // 31 days: a busiest day of 16 March gives 1 to 31 March.
    const QDateTime monthTo(data.busiestDay.addDays(15), QTime(23, 59, 59, 999), Qt::UTC);
    const int allCount = PurchaseRepository::listPurchases(c, 1, 25, std::nullopt).total;
    // Rounds up to the last page that has rows: 100,000 purchases give page 4000, and 26 would
    // give page 2.
    const int deepPage = (allCount + 24) / 25;
    // One list request told twice: the optional filters and the page go to the repository, while
    // where and args give the baseline the same filter as SQL. The two must be changed together,
    // or the sides read different rows.
    struct Listing {
        const char* name;
        std::optional<QString> supplierId;
        std::optional<QString> status;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        int page;
        QString where;
        SqlArgs args;
    };
    const Listing listings[] = {
        {"purchases_list_page1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, {}, {}},
        {"purchases_list_deep_page", std::nullopt, std::nullopt, std::nullopt, std::nullopt, deepPage, {},
            {}},
        {"purchases_list_by_supplier", heavy, std::nullopt, std::nullopt, std::nullopt, 1,
            u"supplier_id = ?"_s, {heavy}},
        {"purchases_list_by_status", std::nullopt, u"cancelled"_s, std::nullopt, std::nullopt, 1,
            u"status = ?"_s, {u"cancelled"_s}},
        {"purchases_list_one_month", std::nullopt, std::nullopt, monthFrom, monthTo, 1,
            u"created_at >= ? AND created_at <= ?"_s, {dateParam(monthFrom), dateParam(monthTo)}},
    };
    // The plans use an offset of 0 for the deep page too; the offset is a number of rows to skip
    // and not a search term.
    for (const Listing& l : listings) {
        printPlan(c, l.name, kPurchasePage.arg(whereOf(l.where)), SqlArgs(l.args) << 25 << 0);
        printPlan(c, std::string(l.name) + "_count", kPurchaseCount.arg(whereOf(l.where)), l.args);
    }
    printPlan(c, "purchases_supplier_tx_page", kEntryPage, {heavy, 25, 0});
    printPlan(c, "purchases_supplier_tx_count", kEntryCount, {heavy});
    const QString busyHead = u"PUR-"_s + data.busiestDay.toString(u"yyyyMMdd"_s) + u'-';
    // The full stop is the character right after the hyphen in ASCII, so the range from busyHead
    // up to but not including busyEnd holds exactly the numbers that begin with busyHead. This
    // lets the day be counted by a range on purchase_no without a LIKE.
    const QString busyEnd = u"PUR-"_s + data.busiestDay.toString(u"yyyyMMdd"_s) + u'.';
    printPlan(c, "purchases_next_no", kNumberCount, {busyHead, busyEnd});
    printPlan(c, "purchases_by_id", kPurchaseById, {u"pur-000001"_s, 1});
    printPlan(c, "purchases_items", kItemsOf, {u"pur-000001"_s});
    printPlan(c, "purchases_open_of_supplier", kOpenPurchases, {heavy, u"received"_s, 100});
    printPlan(c, "purchases_supplier_balance", kReadBalance, {heavy, 1});

    for (const Listing& l : listings) {
        const auto ours = [&] {
            return PurchaseRepository::listPurchases(c, l.page, 25, l.supplierId, l.status, l.from, l.to);
        };
        const auto baseline = [&] {
            return base.page(kPurchasePage.arg(whereOf(l.where)), kPurchaseCount.arg(whereOf(l.where)),
                l.args, l.page, 25);
        };
        const PagedResult<Purchase> a = ours();
        // One untimed run of each side. An empty page would measure nothing, and a different
        // number of rows would mean that the filters disagree. The contents of the rows are not
        // compared.
        require(!a.items.isEmpty() && int(a.items.size()) == baseline(), l.name);
        std::printf("%s: %d of %d purchases on page %d\n", l.name, int(a.items.size()), a.total, l.page);
        measure(
            l.name, [&] { ours(); }, [&] { baseline(); });
    }
    {
        const auto ours = [&] { return SupplierRepository::listTransactions(c, heavy, 1, 25); };
        const PagedResult<SupplierTransaction> a = ours();
        // The count statement takes the supplier alone, while page adds the limit and offset for
        // the rows by itself.
        require(
            int(a.items.size()) == base.page(kEntryPage, kEntryCount, {heavy}, 1, 25) && !a.items.isEmpty(),
            "purchases_supplier_tx_page1");
        std::printf("purchases_supplier_tx_page1: %d entries of the largest supplier\n", a.total);
        measure(
            "purchases_supplier_tx_page1", [&] { ours(); },
            [&] { base.page(kEntryPage, kEntryCount, {heavy}, 1, 25); });
    }

    // --- numbering on the busiest day ---
    const QString busyNow = dateParam(QDateTime(data.busiestDay, QTime(12, 0), Qt::UTC));
    {
        const QString next = PurchaseRepository::nextPurchaseNo(c, busyNow);
        const qint64 counted = base.firstInt(kNumberCount, {busyHead, busyEnd});
        // The next number is the day's count plus one, padded to four digits: 37 purchases give
        // 0038. A longer number is not cut, so a count of 9999 gives 10000.
        require(next == busyHead + QString::number(counted + 1).rightJustified(4, u'0'), "purchases_next_no");
        std::printf("purchases_next_no: %s\n", qPrintable(next));
        measure(
            "purchases_next_no", [&] { PurchaseRepository::nextPurchaseNo(c, busyNow); },
            [&] {
                base.firstInt(kNumberCount, {busyHead, busyEnd});
            });
    }

    // --- recording a purchase of five lines ---
    const ValueRows plainProducts = c.rawQuery(
        u"SELECT id FROM products WHERE has_variants = 0 AND is_active = 1 ORDER BY rowid LIMIT 5"_s);
    // fiveLines indexes these rows from 0 to 4 without a check of its own.
    require(plainProducts.size() == 5, "five products without variants");
    // New ids in each call. The unit costs run from 450 to 454, so the line totals run from 1350
    // to 1362 and add up to 6780.
    const auto fiveLines = [&] {
        QList<PurchaseItem> lines;
        for (int i = 0; i < 5; ++i) {
            PurchaseItem item;
            item.id = newId();
            item.productId = plainProducts[i].value(u"id"_s).toString();
            item.qty = 3;
            item.unitCost = 450 + i;
            item.lineTotal = 3 * item.unitCost;
            lines.append(item);
        }
        return lines;
    };
    // With a subtotal of 6780 and 1000 paid, 5780 stays on credit, so recording it includes a
    // ledger entry in the baseline. The supplier and payment method must be set here, because the
    // baseline dereferences both optionals. Fields not set keep the defaults of Purchase.
    const auto draftOf = [&](const QList<PurchaseItem>& lines) {
        Purchase p;
        p.id = newId();
        p.supplierId = heavy;
        p.userId = data.userId;
        for (const PurchaseItem& item : lines) {
            p.subtotal += item.lineTotal;
        }
        p.total = p.subtotal;
        p.paidAmount = 1000;
        p.paymentMethod = u"cash"_s;
        p.receivedAt = parseIso(busyNow);
        return p;
    };
    measure(
        "purchases_create_5_lines",
        [&] {
            // The lines and the draft are built inside the timed work on both sides, so their cost
            // weighs equally.
            const QList<PurchaseItem> lines = fiveLines();
            const Purchase p = draftOf(lines);
            rolledBack([&] { PurchaseRepository::create(c, lines, p, actor, busyNow); });
        },
        [&] {
            const QList<PurchaseItem> lines = fiveLines();
            const Purchase p = draftOf(lines);
            rolledBack([&] {
                // Counted inside the transaction, where the write lock keeps another connection
                // from taking the same number between the count and the insert. The rollback makes
                // each sample arrive at the same number.
                const qint64 n = base.firstInt(kNumberCount, {busyHead, busyEnd});
                const QString number = busyHead + QString::number(n + 1).rightJustified(4, u'0');
                base.run(kInsertPurchase,
                    {busyNow, p.discountAmount, p.id, QVariant(), QVariant(), p.paidAmount, *p.paymentMethod,
                        number, dateParam(p.receivedAt), p.status, p.subtotal, *p.supplierId, 0, p.total,
                        busyNow, p.userId});
                for (const PurchaseItem& item : lines) {
                    base.run(kInsertItem,
                        {busyNow, item.id, item.lineTotal, item.productId, p.id, item.qty, item.unitCost,
                            QVariant(), QVariant()});
                    // The stock and the cost price are two updates of the same product row, each a
                    // statement of its own.
                    base.stock(
                        item.productId, item.qty, u"purchase"_s, QVariant(), p.id, data.userId, busyNow);
                    base.run(kWriteCost, {item.unitCost, busyNow, item.productId});
                }
                // Only the unpaid part enters the ledger, 5780 here, since the 1000 paid at once
                // is never owed.
                base.entry(heavy, u"purchase_credit"_s, p.total - p.paidAmount,
                    u"Purchase "_s + number + u" on credit"_s, p.id, data.userId, busyNow);
            });
        });

    // --- paying and cancelling one open purchase of the largest supplier ---
    // One whose lines are all of products without variants, which the baseline's stock change
    // writes as the program does.
    const ValueRows open
        = c.rawQuery(u"SELECT id, purchase_no, total, paid_amount FROM purchases p WHERE "
                     "supplier_id = ? AND status = 'received' AND paid_amount < total AND NOT "
                     "EXISTS (SELECT 1 FROM purchase_items i WHERE i.purchase_id = p.id AND "
                     "i.variant_id IS NOT NULL) ORDER BY rowid LIMIT 1"_s,
            {heavy});
    // The paying and cancelling measures below both use this purchase. That works because each
    // sample is rolled back, so it is still open for the next, and the total and paid amount read
    // here stay true.
    require(!open.isEmpty(), "an open purchase");
    const QString openId = open.first().value(u"id"_s).toString();
    const QString openNo = open.first().value(u"purchase_no"_s).toString();
    const qint64 openTotal = open.first().value(u"total"_s).toLongLong();
    const qint64 openPaid = open.first().value(u"paid_amount"_s).toLongLong();
    // Pays a single unit. The query above asked for paid_amount below total, and both are whole
    // numbers, so at least 1 is still unpaid.
    measure(
        "purchases_record_payment",
        [&] { rolledBack([&] { PurchaseRepository::recordPayment(c, openId, 1, actor, busyNow); }); },
        [&] {
            rolledBack([&] {
                sqlite3_stmt* s = base.bound(kPurchaseById, {openId, 1});
                require(sqlite3_step(s) == SQLITE_ROW, "the purchase");
                // Read by its position in SELECT *, so it depends on the order of the columns in
                // purchases; a column added before it would shift the index.
                const qint64 paid = sqlite3_column_int64(s, 10);
                sqlite3_reset(s);
                base.run(kPayPurchase, {paid + 1, busyNow, openId});
                base.entry(heavy, u"payment"_s, -1, u"Payment for purchase "_s + openNo, openId, data.userId,
                    busyNow);
                // The purchase is read once more after the writes and the row dropped, so that the
                // cost of this read is part of the baseline.
                s = base.bound(kPurchaseById, {openId, 1});
                sqlite3_step(s);
                sqlite3_reset(s);
            });
        });
    const QList<PurchaseItem> openLines = PurchaseRepository::listItems(c, openId);
    std::printf("purchases_cancel: %d lines\n", int(openLines.size()));
    measure(
        "purchases_cancel",
        [&] { rolledBack([&] { PurchaseRepository::cancel(c, openId, actor, busyNow); }); },
        [&] {
            rolledBack([&] {
                sqlite3_stmt* s = base.bound(kPurchaseById, {openId, 1});
                sqlite3_step(s);
                sqlite3_reset(s);
                const QString reason = u"Purchase "_s + openNo + u" cancelled"_s;
                sqlite3_stmt* items = base.bound(kItemsOf, {openId});
                // The lines are gathered and the statement reset before the stock is changed, so
                // no read is left open while the writes run. Columns 2 and 3 of purchase_items are
                // taken as the product and the quantity.
                QList<std::pair<QString, double>> lines;
                while (sqlite3_step(items) == SQLITE_ROW) {
                    lines.append({textAt(items, 2), sqlite3_column_double(items, 3)});
                }
                sqlite3_reset(items);
                for (const auto& [productId, qty] : lines) {
                    // Takes back what the purchase brought in: a line of 3 is written as a
                    // movement of -3.
                    base.stock(productId, -qty, u"out"_s, reason, openId, data.userId, busyNow);
                }
                // Takes off the unpaid part alone: a total of 900 with 300 paid lowers the balance
                // by 600.
                base.entry(
                    heavy, u"adjustment"_s, -(openTotal - openPaid), reason, openId, data.userId, busyNow);
                // The values follow the SET list: notes, status, updated_at, then the id. The
                // notes are replaced, not added to.
                base.run(kCancelPurchase,
                    {u"Cancelled: Cancelled from detail view"_s, u"cancelled"_s, busyNow, openId});
                s = base.bound(kPurchaseById, {openId, 1});
                sqlite3_step(s);
                sqlite3_reset(s);
            });
        });

    // --- a supplier payment over the 300 oldest open purchases ---
    const ValueRows oldest = c.rawQuery(kOpenPurchases, {heavy, u"received"_s, 300});
    // The query stops at 300, so this fails only when the supplier has fewer open purchases. The
    // dataset of either size has to provide that many.
    require(oldest.size() == 300, "300 open purchases of the largest supplier");
    // Exactly what the 300 purchases still owe, so the payment settles the last one in full with
    // nothing left over.
    qint64 amount = 0;
    for (const ValueRow& row : oldest) {
        amount += row.value(u"total"_s).toLongLong() - row.value(u"paid_amount"_s).toLongLong();
    }
    measure(
        "purchases_apply_payment_300",
        [&] {
            rolledBack([&] {
                require(SupplierRepository::applyPayment(c, heavy, amount, u"Bank"_s, actor, busyNow).size()
                        == 300,
                    "300 purchases paid");
            });
        },
        [&] {
            rolledBack([&] {
                require(base.firstInt(kReadBalance, {heavy, 1}) >= amount, "the balance");
                qint64 remaining = amount;
                // Each pass takes up to 100 open purchases. Those paid in the pass before no
                // longer match the query, so it needs no offset: 300 purchases take three passes,
                // and the third brings the remainder to 0.
                while (remaining > 0) {
                    sqlite3_stmt* s = base.bound(kOpenPurchases, {heavy, u"received"_s, 100});
                    QList<std::tuple<QString, QString, qint64>> batch;
                    while (sqlite3_step(s) == SQLITE_ROW) {
                        batch.append({textAt(s, 0), textAt(s, 1),
                            sqlite3_column_int64(s, 2) - sqlite3_column_int64(s, 3)});
                    }
                    sqlite3_reset(s);
                    // Ends the loop if money remains but no open purchase does; without it the
                    // loop would never finish.
                    if (batch.isEmpty()) {
                        break;
                    }
                    for (const auto& [id, number, unpaid] : batch) {
                        if (remaining == 0) {
                            break;
                        }
                        // The last purchase may be paid in part: with 500 unpaid and 200
                        // remaining, 200 is applied. It never goes above the unpaid amount, so
                        // paid_amount cannot pass the total.
                        const qint64 applied = std::min(unpaid, remaining);
                        base.run(kAddPaid, {applied, busyNow, id});
                        base.entry(
                            heavy, u"payment"_s, -applied, u"Bank · "_s + number, id, data.userId, busyNow);
                        remaining -= applied;
                    }
                }
            });
        },
        {.budgetMs = g_small ? 5000.0 : 0.0});
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    // Starts at 1 because argv[0] is the program's name. The flag has to be set before runMain, as
    // run reads it first thing. The arguments are passed on unchanged, this one included.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            zavod::g_small = true;
        }
    }
    return zavod::bench::runMain(argc, argv, zavod::run);
}
