// The waiters screen's load through its controller: `WaitersController::load` of page 1, of the
// last page and of a name search, each with its total and the order counts of the listed waiters,
// awaited the way the screen awaits it, on a generated café of 500 waiters, 2,000 open orders and
// 100,000 past orders. The baseline runs the very statements the controller ran, as SQLite traced
// them, on a second connection straight on the C API. Prints the plans of the counting
// statements, then one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/waiters_controller.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .budgetMs = 1500, .minSamples = 7};

// The generated day's "now", so that the orders the generator opened today count as today's.
class CafeDayClock final : public Clock {
public:
    explicit CafeDayClock(QDateTime now)
        : m_now(std::move(now))
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_system.monotonicMs(); }

private:
    QDateTime m_now;
    SystemClock m_system;
};

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCafe cafe = cachedCafeDataset({.waiters = 500});
    const CafeDataset& data = cafe.data;
    useAsServiceDatabase(cafe.path);
    awaitBlocking(db.database());
    awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
    std::printf("the café: %d waiters and %d past orders in %s\n", static_cast<int>(data.waiterIds.size()),
        data.pastOrders, qPrintable(db.databasePath()));

    const CafeDayClock clock(data.now);
    Clock::setCurrent(&clock);
    WaitersController controller;
    const auto loadAt = [&controller](const QString& search, int page) {
        controller.waiterSearch = search;
        awaitBlocking(controller.load(page));
    };
    loadAt(QString(), 1);
    const int lastPage
        = (controller.waiterTotal.value() + WaitersController::kPageSize - 1) / WaitersController::kPageSize;

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        struct Listing {
            const char* name;
            QString search;
            int page;
        };
        const Listing listings[] = {
            {"waiters_screen_load_page1", QString(), 1},
            {"waiters_screen_load_last_page", QString(), lastPage},
            {"waiters_screen_load_search", u"Sara"_s, 1},
        };
        for (const Listing& l : listings) {
            const auto ours = [&] { loadAt(l.search, l.page); };
            const QStringList traced = traceOf(db, ours);
            const int rows = replay(statements, traced);
            int tablesNow = 0;
            int ordersToday = 0;
            for (const WaiterOrderCounts& counts : controller.orderCounts.value()) {
                tablesNow += counts.tablesNow;
                ordersToday += counts.ordersToday;
            }
            require(!controller.waiterList.value().isEmpty() && controller.waiterPage.value() == l.page
                    && controller.orderCounts.value().size() == controller.waiterList.value().size(),
                l.name);
            std::printf("%s: %d of %d waiters on page %d, %d open now, %d opened today, %d statements\n",
                l.name, static_cast<int>(controller.waiterList.value().size()),
                controller.waiterTotal.value(), controller.waiterPage.value(), tablesNow, ordersToday,
                static_cast<int>(traced.size()));
            int counting = 0;
            for (const QString& sql : traced) {
                if (sql.contains(u"COUNT("_s)) {
                    awaitBlocking(db.run([name = std::string(l.name) + "_count" + std::to_string(++counting),
                                             sql](Connection& c) { printPlan(c, name, sql); }));
                }
            }
            printSlowest(statements, traced, l.name);
            measure(
                l.name, ours, [&] { require(replay(statements, traced) == rows, l.name); }, kTiming);
        }
    }
    sqlite3_close(handle);
    controller.close();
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
