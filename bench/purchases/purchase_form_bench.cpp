// The purchase form's work through the purchases controller on the generated catalogue of
// 100,000 products: `searchPurchaseItems` for a name prefix, a product's barcode and a variant's
// barcode, each against the very statements it ran replayed on a second connection straight on
// the C API; and `recordPurchase` of a 30-line draft end to end (the checks, one transaction, the
// audit entry) against the same statements with fresh ids written by plain SQL in one
// transaction. Prints the plans of the search statements, as traced and as the program binds
// them, with a WALK line for each step that goes through products or variants row by row, then
// one BENCH line per measure. The traced text has its values written in, so the baseline's prefix
// and barcode reads may be planned better than the program's bound ones.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/await_blocking.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "products/product_repository.h"
#include "purchases/purchase_draft.h"
#include "purchases/purchases_controller.h"
#include "purchases/supplier_repository.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"
#include "users/session_service.h"
#include "users/user_repository.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kSearchTiming{.samples = 21, .budgetMs = 1500, .minSamples = 9};
const MeasureOptions kRecordTiming{.samples = 15, .budgetMs = 3000, .minSamples = 7};
const QString kPassword = u"bench-secret-1"_s;
constexpr int kLines = 30;

// The tables a recorded purchase writes rows with ids of their own into.
const QStringList kWrittenTables{
    u"purchases"_s, u"purchase_items"_s, u"stock_movements"_s, u"supplier_transactions"_s, u"audit_logs"_s};

// Prints the plan of a statement and one "WALK" line for each step of it that goes through the
// products or the variants row by row (a scan, or an index searched on is_active alone) rather
// than by a key, a barcode or a name range.
void printPlanChecked(Connection& c, const std::string& name, const QString& sql, const SqlArgs& args = {})
{
    printPlan(c, name, sql, args);
    for (const QString& line : planOf(c, sql, args)) {
        const bool table = line.contains(u"products"_s) || line.contains(u"product_variants"_s);
        const bool walks = line.startsWith(u"SCAN"_s) || line.contains(u"(is_active=?)"_s);
        if (table && walks) {
            std::printf("WALK %s: %s\n", name.c_str(), qPrintable(line));
        }
    }
}

// The plans of the SELECT statements of a flow as traced, its values written in.
void printTracedPlans(Connection& c, const std::string& flow, const QStringList& traced)
{
    QStringList seen;
    for (const QString& sql : traced) {
        if (sql.startsWith(u"SELECT"_s) && !seen.contains(sql)) {
            seen << sql;
            printPlanChecked(c, flow + "_" + std::to_string(seen.size()), sql);
        }
    }
}

qint64 maxRowid(Connection& c, const QString& table)
{
    return c.rawQuery(u"SELECT coalesce(max(rowid), 0) AS m FROM "_s + table)
        .value(0)
        .value(u"m"_s)
        .toLongLong();
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCatalogue catalogue = cachedCatalogue(CatalogueStart::firstRun, u"statistics-1"_s,
        [](Connection& c, const Catalogue&) { refreshPlannerStatistics(c); });
    useAsServiceDatabase(catalogue.path);
    awaitBlocking(db.database());
    std::printf("the catalogue: %d products in %s\n", kCatalogueProducts, qPrintable(db.databasePath()));

    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    User buyer;
    buyer.username = u"bench_buyer"_s;
    buyer.fullName = u"Bench Buyer"_s;
    buyer.role = UserRole::manager;
    buyer = awaitBlocking(UserRepository().create(buyer, kPassword, std::nullopt));
    awaitBlocking(session.signInWithPassword(buyer.username, kPassword));
    Supplier supplier;
    supplier.name = u"Bench Wholesale"_s;
    supplier = awaitBlocking(SupplierRepository().createSupplier(supplier));

    // What one job costs the UI thread on this machine before any SQL: the floor under every
    // measure of ours that the baseline, with no thread in between, does not pay.
    {
        std::vector<double> trips;
        for (int i = 0; i < 50; ++i) {
            trips.push_back(elapsedMs([&] { awaitBlocking(db.run([](Connection&) { return 0; })); }));
        }
        std::printf("one empty database job: median %.3f ms\n", median(trips));
    }
    PurchasesController controller;
    const QString productBarcode = catalogue.catalogue.productBarcodes.at(4242);
    const QString variantBarcode = catalogue.catalogue.variantBarcodes.at(777);
    const QList<Product> named = awaitBlocking(controller.searchPurchaseProducts(u"a"_s));
    require(!named.isEmpty(), "names beginning with a");
    const QString prefix = named.first().name.left(4);

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    sqlite3_busy_timeout(handle, 5000);
    Connection plans(db.databasePath());
    {
        Statements statements(handle);
        struct Search {
            const char* name;
            QString text;
        };
        const Search searches[]
            = {{"purchases_search_name_prefix", prefix}, {"purchases_search_product_barcode", productBarcode},
                {"purchases_search_variant_barcode", variantBarcode}};
        for (const Search& search : searches) {
            const QList<PurchasePickItem> items = awaitBlocking(controller.searchPurchaseItems(search.text));
            require(!items.isEmpty(), std::string(search.name) + " finds something");
            std::printf("%s: \"%s\" gives %d items\n", search.name, qPrintable(search.text),
                static_cast<int>(items.size()));
            const QStringList traced
                = traceOf(db, [&] { awaitBlocking(controller.searchPurchaseItems(search.text)); });
            printTracedPlans(plans, search.name, traced);
            // The traced text has its values written in, which lets SQLite plan a prefix as a
            // range; the program binds them. The plan of the page as the program prepares it:
            ProductQuery query;
            query.search = search.text;
            const ProductQuerySql bound
                = ProductRepository::findPageSql(query, QDateTime::currentDateTimeUtc());
            printPlanChecked(plans, std::string(search.name) + "_bound",
                u"SELECT * FROM products WHERE "_s + bound.where + u" ORDER BY "_s + bound.orderBy
                    + u" LIMIT 25"_s,
                bound.args);
            const int rows = replay(statements, traced);
            measure(
                search.name,
                [&] {
                    require(awaitBlocking(controller.searchPurchaseItems(search.text)).size() == items.size(),
                        search.name);
                },
                [&] { require(replay(statements, traced) == rows, "the baseline search"); }, kSearchTiming);
        }

        // A draft of 30 products without variants, part paid, from the supplier.
        PurchaseDraft draft;
        draft.supplierId = supplier.id;
        const QList<ValueRow> picked = plans.rawQuery(
            u"SELECT id, name, cost_price FROM products WHERE is_active = 1 AND has_variants = 0 "
            u"ORDER BY rowid LIMIT "_s
            + QString::number(kLines));
        for (const ValueRow& row : picked) {
            PurchaseLineDraft line;
            line.productId = row.value(u"id"_s).toString();
            line.name = row.value(u"name"_s).toString();
            line.qty = 12;
            line.unitCost = row.value(u"cost_price"_s).toLongLong() + 5;
            draft.lines.append(line);
        }
        require(draft.lines.size() == kLines, "30 lines");
        draft.discount = 100;
        draft.paidAmount = draft.total() / 2;

        QHash<QString, qint64> before;
        for (const QString& table : kWrittenTables) {
            before.insert(table, maxRowid(plans, table));
        }
        const QStringList traced = traceOf(
            db, [&] { require(awaitBlocking(controller.recordPurchase(draft)).has_value(), "recorded"); });
        // The ids and the number of the rows that one record wrote, given fresh values in each
        // baseline run so that it writes rows of its own.
        QStringList writtenIds;
        for (const QString& table : kWrittenTables) {
            const ValueRows written
                = plans.rawQuery(u"SELECT id FROM "_s + table + u" WHERE rowid > ?"_s, {before.value(table)});
            std::printf("recordPurchase writes %d rows into %s\n", static_cast<int>(written.size()),
                qPrintable(table));
            for (const ValueRow& row : written) {
                writtenIds << row.value(u"id"_s).toString();
            }
        }
        const QString number = plans
                                   .rawQuery(u"SELECT purchase_no FROM purchases WHERE rowid > ?"_s,
                                       {before.value(u"purchases"_s)})
                                   .value(0)
                                   .value(u"purchase_no"_s)
                                   .toString();
        std::printf("recordPurchase: %d BEGIN, %d COMMIT\n",
            static_cast<int>(traced.filter(QRegularExpression(u"^BEGIN"_s)).size()),
            static_cast<int>(traced.filter(QRegularExpression(u"^COMMIT"_s)).size()));
        std::printf("recordPurchase: %d statements, %d rows with ids, number %s\n",
            static_cast<int>(traced.size()), static_cast<int>(writtenIds.size()), qPrintable(number));
        require(writtenIds.size() >= 1 + 2 * kLines + 1,
            "the purchase, its lines, their movements and the entry");
        int baselineRuns = 0;
        const auto baseline = [&] {
            ++baselineRuns;
            QHash<QString, QString> fresh;
            for (const QString& id : writtenIds) {
                fresh.insert(id, QUuid::createUuid().toString(QUuid::WithoutBraces));
            }
            fresh.insert(number, u"BENCH-"_s + QString::number(baselineRuns));
            for (QString sql : traced) {
                for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
                    sql.replace(it.key(), it.value());
                }
                exec(handle, sql.toUtf8().constData());
            }
        };
        measure(
            "purchases_record_30_lines",
            [&] { require(awaitBlocking(controller.recordPurchase(draft)).has_value(), "recorded"); },
            baseline, kRecordTiming);
    }
    sqlite3_close(handle);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
