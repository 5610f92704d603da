// The products screen's loads through its controller: `CatalogueController::loadProducts` (one
// catalogue page of 50 with its variant products, as the screen shows it) and `reloadAll` (the
// reload after a change event: window, page, expiry counts, categories, store name, add-on
// groups), each awaited the way the screen awaits it, on the generated catalogue of 100,000
// products. The baseline runs the very statements the controller ran, as SQLite traced them, on a
// second connection straight on the C API: prepared once, every row stepped and every column
// read. Prints one BENCH line per measure.
#include "bench_harness.h"
#include "catalogue_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "products/products_controller.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .budgetMs = 1500, .minSamples = 7};

// The moment the catalogue was generated for, so that its expiry days fall around today as in a
// shop's own catalogue.
class CatalogueClock final : public Clock {
public:
    QDateTime now() const override { return catalogueNow(); }
    qint64 monotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    useAsServiceDatabase(
        cachedCatalogue(CatalogueStart::firstRun, u"statistics-1"_s, [](Connection& c, const Catalogue&) {
            refreshPlannerStatistics(c);
        }).path);
    awaitBlocking(db.database());
    std::printf("the catalogue: %d products in %s\n", kCatalogueProducts, qPrintable(db.databasePath()));

    CatalogueClock clock;
    Clock::setCurrent(&clock);
    ProductsController controller;
    awaitBlocking(controller.catalogue().loadExpiryWindow());
    awaitBlocking(controller.catalogue().loadProducts(1));
    int withVariants = 0;
    for (const Product& product : controller.catalogue().products.value()) {
        withVariants += product.hasVariants ? 1 : 0;
    }
    require(controller.catalogue().products.value().size() == CatalogueController::kPageSize,
        "a full first page");
    require(withVariants > 0, "variant products on the page");
    std::printf("page 1: %d products, %d with variants, %d in all\n",
        static_cast<int>(controller.catalogue().products.value().size()), withVariants,
        controller.catalogue().total.value());

    const QStringList loadStatements
        = traceOf(db, [&] { awaitBlocking(controller.catalogue().loadProducts(1)); });
    const QStringList reloadStatements = traceOf(db, [&] { awaitBlocking(controller.reloadAll()); });
    std::printf("loadProducts runs %d statements, reloadAll %d\n", static_cast<int>(loadStatements.size()),
        static_cast<int>(reloadStatements.size()));

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        const int pageRows = replay(statements, loadStatements);
        require(pageRows >= CatalogueController::kPageSize, "the baseline reads the page");
        measure(
            "products_screen_load_products",
            [&] {
                awaitBlocking(controller.catalogue().loadProducts(1));
                require(controller.catalogue().products.value().size() == CatalogueController::kPageSize,
                    "loadProducts");
            },
            [&] { require(replay(statements, loadStatements) == pageRows, "baseline loadProducts"); },
            kTiming);
        const int reloadRows = replay(statements, reloadStatements);
        printSlowest(statements, loadStatements, "loadProducts");
        printSlowest(statements, reloadStatements, "reloadAll");
        measure(
            "products_screen_reload_all",
            [&] {
                awaitBlocking(controller.reloadAll());
                require(controller.catalogue().products.value().size() == CatalogueController::kPageSize,
                    "reloadAll");
            },
            [&] { require(replay(statements, reloadStatements) == reloadRows, "baseline reloadAll"); },
            kTiming);
    }
    sqlite3_close(handle);
    awaitBlocking(db.close());
    Clock::setCurrent(nullptr);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
