// The purchases screen's loads through its controller, each awaited the way the screen awaits
// it: the list (page 1, a deep page, a page past the end that falls back to the last one, by the
// busiest supplier, by status, one month) and the details dialog's loads (the purchase, its 40
// lines, their products), on the generated database of 100,000 purchases (bench/purchases). The
// baseline runs the very statements the controller ran, as SQLite traced them, on a second
// connection straight on the C API. Prints the plans of those statements, then one BENCH line per
// measure. "--small" runs on a tenth of the purchases, to check the program quickly.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "purchases/purchase_repository.h"
#include "purchases/purchases_controller.h"
#include "purchases_dataset.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

bool g_small = false;
constexpr int kDetailLines = 40;
const MeasureOptions kTiming{.samples = 15, .budgetMs = 1500, .minSamples = 7};

// A purchase of 40 lines over 40 products, recorded the way the program records one.
Purchase recordLongPurchase(DatabaseService& db, const PurchasesDataset& data)
{
    const ValueRows products = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT id FROM products WHERE has_variants = 0 AND is_active = 1 "
                          "ORDER BY rowid LIMIT ?"_s,
            {kDetailLines});
    }));
    require(products.size() == kDetailLines, "forty products without variants");
    QList<PurchaseItem> lines;
    Purchase purchase;
    purchase.id = newId();
    purchase.supplierId = data.heaviestSupplierId;
    purchase.userId = data.userId;
    for (const QVariantMap& product : products) {
        PurchaseItem line;
        line.id = newId();
        line.productId = product.value(u"id"_s).toString();
        line.qty = 2;
        line.unitCost = 375;
        line.lineTotal = 750;
        lines.append(line);
        purchase.subtotal += line.lineTotal;
    }
    purchase.total = purchase.subtotal;
    purchase.receivedAt = QDateTime::currentDateTimeUtc();
    return awaitBlocking(PurchaseRepository().create(lines, purchase));
}

void printPlans(Connection& plans, const QStringList& traced, const std::string& name)
{
    // One plan per statement shape: the traced texts have their values written in.
    static const QRegularExpression literal(u"'[^']*'"_s);
    QSet<QString> seen;
    int n = 0;
    for (const QString& sql : traced) {
        const QString shape = QString(sql).replace(literal, u"?"_s);
        if (!seen.contains(shape) && sql.trimmed().startsWith(u"SELECT"_s, Qt::CaseInsensitive)) {
            seen.insert(shape);
            printPlan(plans, name + "_" + std::to_string(++n), sql);
        }
    }
}

int run()
{
    const bench::TemporaryHome home;
    const PurchasesDatasetSize size = PurchasesDatasetSize::forRun(g_small);
    const PurchasesDataset data = cachedPurchasesDataset(size);
    DatabaseService& db = DatabaseService::instance();
    useAsServiceDatabase(data.path);
    awaitBlocking(db.database());
    std::printf("the purchases: %d purchases, %d lines in %s\n", data.purchases, data.lines,
        qPrintable(db.databasePath()));
    const Purchase longPurchase = recordLongPurchase(db, data);

    PurchasesController controller;
    awaitBlocking(controller.load());
    const int pages
        = (controller.total.value() + PurchasesController::kPageSize - 1) / PurchasesController::kPageSize;
    const QDate monthStart(data.busiestDay.year(), data.busiestDay.month(), 1);

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    Connection plans(db.databasePath());
    {
        Statements statements(handle);
        const auto measureFlow
            = [&](const char* name, const std::function<void()>& flow, const std::function<bool()>& check) {
                  const QStringList traced = traceOf(db, flow);
                  require(check(), name);
                  const int rows = replay(statements, traced);
                  std::printf("%s: %d statements, %d rows\n", name, static_cast<int>(traced.size()), rows);
                  printPlans(plans, traced, name);
                  printSlowest(statements, traced, name);
                  measure(
                      name, flow, [&] { require(replay(statements, traced) == rows, name); }, kTiming);
              };
        const auto fullPage
            = [&controller] { return controller.purchases.value().size() == PurchasesController::kPageSize; };
        const auto someRows = [&controller] { return !controller.purchases.value().isEmpty(); };

        measureFlow(
            "purchases_screen_list_page1", [&] { awaitBlocking(controller.goToPage(1)); }, fullPage);
        measureFlow(
            "purchases_screen_list_deep_page", [&] { awaitBlocking(controller.goToPage(pages - 1)); },
            fullPage);
        measureFlow(
            "purchases_screen_list_past_end", [&] { awaitBlocking(controller.goToPage(pages + 5)); },
            [&] { return controller.page.value() == pages && someRows(); });
        measureFlow(
            "purchases_screen_list_by_supplier",
            [&] { awaitBlocking(controller.setSupplierFilter(data.heaviestSupplierId)); }, fullPage);
        awaitBlocking(controller.clearFilters());
        measureFlow(
            "purchases_screen_list_by_status",
            [&] { awaitBlocking(controller.setStatusFilter(u"cancelled"_s)); }, someRows);
        awaitBlocking(controller.clearFilters());
        measureFlow(
            "purchases_screen_list_one_month",
            [&] { awaitBlocking(controller.setDateRange(monthStart, monthStart.addMonths(1).addDays(-1))); },
            fullPage);
        awaitBlocking(controller.clearFilters());

        measureFlow(
            "purchases_screen_details_purchase",
            [&] {
                require(awaitBlocking(controller.loadPurchase(longPurchase.id)).has_value(), "the purchase");
            },
            [] { return true; });
        QList<PurchaseItem> lines;
        measureFlow(
            "purchases_screen_details_lines",
            [&] { lines = awaitBlocking(controller.loadPurchaseItems(longPurchase.id)); },
            [&] { return lines.size() == kDetailLines; });
        measureFlow(
            "purchases_screen_details_products",
            [&] {
                require(
                    awaitBlocking(controller.loadLineProducts(lines)).size() == kDetailLines, "the products");
            },
            [] { return true; });
    }
    sqlite3_close(handle);
    controller.close();
    awaitBlocking(db.close());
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
    return zavod::bench::runMain(argc, argv, zavod::run);
}
