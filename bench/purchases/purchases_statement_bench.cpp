// The supplier statement and the purchase document: the statement's read of the supplier with the
// most entries over a month and over a year, against the same SQL run straight on the SQLite C
// API, with the walk over 200-row pages of the supplier's whole history timed beside it; then the
// purchase document of 40 lines and a statement of 2,000 entries as PDF, on their own. On the
// generated database of 100,000 purchases (see purchases_dataset.h), copied for the run. Prints
// the query plan, then one BENCH line per measure. "--small" runs on a tenth of the purchases.
#include "bench_harness.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "data/base_repository.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "purchases/purchase_pdf.h"
#include "purchases/supplier_statement.h"
#include "purchases_dataset.h"
#include "sqlite_baseline.h"

#include <QGuiApplication>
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

bool g_small = false;

const QString kStatementRead = u"SELECT * FROM \"supplier_transactions\" WHERE supplier_id = ? AND "
                               "created_at >= ? AND created_at <= ? ORDER BY created_at DESC, rowid DESC"_s;

const MeasureOptions kTiming{.samples = 21, .budgetMs = 3000, .minSamples = 7};
const MeasureOptions kPdfTiming{.samples = 9, .budgetMs = 6000, .minSamples = 3};

// The rows of the statement read, each column read as a record reads it.
int baselineRead(Statements& statements, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(kStatementRead);
    bindAll(s, args);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(s);
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_TEXT) {
                sink += textAt(s, i).size();
            } else {
                sink += sqlite3_column_int64(s, i);
            }
        }
        ++rows;
    }
    sqlite3_reset(s);
    return sink >= 0 ? rows : -1;
}

// The walk the statement would do without a range read: every entry of the supplier, newest first,
// 200 to a page, kept when it lies in the period.
QList<SupplierTransaction> pagedWalk(
    Connection& c, const QString& supplierId, const QDateTime& from, const QDateTime& to)
{
    QList<SupplierTransaction> kept;
    for (int page = 1;; ++page) {
        const PagedResult<SupplierTransaction> read = BaseRepository::listPage<SupplierTransaction>(c,
            u"supplier_transactions"_s, u"supplier_id = ?"_s, {supplierId}, u"created_at DESC"_s, page, 200);
        for (const SupplierTransaction& e : read.items) {
            if (e.createdAt >= from && e.createdAt <= to) {
                kept.append(e);
            }
        }
        if (page >= (read.total + 199) / 200) {
            return kept;
        }
    }
}

int run()
{
    const PurchasesDatasetSize size = PurchasesDatasetSize::forRun(g_small);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const PurchasesDataset data = cachedPurchasesDataset(size);
    const QString path = dir.filePath(u"bench.db"_s);
    copyDataset(data.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    Statements statements(c.raw().getHandle());

    const ValueRows most = c.rawQuery(u"SELECT supplier_id, COUNT(*) AS n FROM supplier_transactions "
                                      "GROUP BY supplier_id ORDER BY n DESC, supplier_id LIMIT 1"_s);
    require(!most.isEmpty(), "a supplier with entries");
    const QString supplierId = most.first().value(u"supplier_id"_s).toString();
    const int allEntries = most.first().value(u"n"_s).toInt();
    const ValueRows newest = c.rawQuery(
        u"SELECT MAX(created_at) AS t FROM supplier_transactions WHERE supplier_id = ?"_s, {supplierId});
    // The calendar month of the busiest day, and the twelve months that end with it.
    const QDate monthStart(data.busiestDay.year(), data.busiestDay.month(), 1);
    const QDateTime monthFrom = startOfDay(monthStart.startOfDay());
    const QDateTime to = endOfDay(monthStart.addMonths(1).addDays(-1).startOfDay());
    const QDateTime yearFrom = startOfDay(monthStart.addMonths(-11).startOfDay());
    std::printf("the supplier %s: %d entries, the newest at %s\n", qPrintable(supplierId), allEntries,
        qPrintable(newest.first().value(u"t"_s).toString()));
    printPlan(
        c, "purchases_statement_read", kStatementRead, {supplierId, dateParam(monthFrom), dateParam(to)});

    struct Period {
        const char* name;
        const char* walk;
        QDateTime from;
    };
    const Period periods[] = {
        {"purchases_statement_read_month", "purchases_statement_walk_month", monthFrom},
        {"purchases_statement_read_year", "purchases_statement_walk_year", yearFrom},
    };
    QList<SupplierTransaction> yearEntries;
    for (const Period& p : periods) {
        const SqlArgs args{supplierId, dateParam(p.from), dateParam(to)};
        const QList<SupplierTransaction> read = loadSupplierStatementEntries(c, supplierId, p.from, to);
        require(!read.isEmpty() && read.size() == baselineRead(statements, args), p.name);
        require(pagedWalk(c, supplierId, p.from, to).size() == read.size(), p.walk);
        std::printf("%s: %d entries of %d\n", p.name, static_cast<int>(read.size()), allEntries);
        measure(
            p.name, [&] { loadSupplierStatementEntries(c, supplierId, p.from, to); },
            [&] { baselineRead(statements, args); }, kTiming);
        measure(
            p.walk, [&] { pagedWalk(c, supplierId, p.from, to); }, [&] { baselineRead(statements, args); },
            kTiming);
        yearEntries = read;
    }

    // --- the documents ---
    QList<PurchaseItem> lines;
    QHash<QString, QString> names;
    Purchase purchase;
    purchase.purchaseNo = u"PUR-20261217-0040"_s;
    purchase.supplierId = supplierId;
    purchase.receivedAt = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 40; ++i) {
        PurchaseItem line;
        line.productId = u"p%1"_s.arg(i);
        line.qty = 1 + i % 7;
        line.unitCost = 250 + i * 13;
        line.lineTotal = static_cast<qint64>(line.qty) * line.unitCost;
        names.insert(line.productId, u"Product number %1 of the catalogue"_s.arg(i + 1));
        purchase.subtotal += line.lineTotal;
        lines.append(line);
    }
    purchase.total = purchase.subtotal;
    purchase.paidAmount = purchase.total / 3;
    const PurchasePdfParty store{u"Corner Shop"_s, u"5 Market Road"_s, u"06 555 1234"_s};
    const PurchasePdfParty supplierParty{u"Fresh Farms"_s, u"9 Orchard Lane"_s, u"0790 123 4567"_s};
    qsizetype bytes = 0;
    measureOurs(
        "purchases_pdf_purchase_40_lines",
        [&] { bytes = buildPurchasePdf(lines, names, purchase, store, supplierParty).size(); }, kPdfTiming);
    std::printf("purchases_pdf_purchase_40_lines: %lld bytes\n", static_cast<long long>(bytes));

    QList<SupplierTransaction> entries;
    for (int i = 0; i < 2000; ++i) {
        SupplierTransaction e = yearEntries.value(i % yearEntries.size());
        e.notes = u"Entry %1"_s.arg(i + 1);
        entries.append(e);
    }
    Supplier supplier;
    supplier.id = supplierId;
    supplier.name = u"Fresh Farms"_s;
    measureOurs(
        "purchases_pdf_statement_2000_entries",
        [&] {
            bytes = buildSupplierStatementPdf(
                yearFrom, entries, StatementStoreInfo{u"Corner Shop"_s, {}, {}}, supplier, to)
                        .size();
        },
        kPdfTiming);
    std::printf("purchases_pdf_statement_2000_entries: %lld bytes\n", static_cast<long long>(bytes));
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            zavod::g_small = true;
        }
    }
    // Fonts and the PDF writer need a GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
