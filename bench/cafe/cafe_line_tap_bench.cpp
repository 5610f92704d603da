// A plus tap on a line of a saved café order at the till, on the generated café (500 tables, 40
// waiters, 2,000 open orders, 100,000 past orders): from the tap until the cart shows the stored
// quantity (the order line written with the order's totals in one transaction, its audit entry,
// the order re-read with its lines and loaded into the cart). The baseline runs the very
// statements ours ran, as SQLite traced them, on a second connection straight on the C API.
// Prints one BENCH line.
#include "bench_harness.h"
#include "cafe/order_repository.h"
#include "cafe/pos_session_state.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "pos/pos_controller.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 21, .budgetMs = 2000, .minSamples = 9};

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCafe cafe = cachedCafeDataset();
    useAsServiceDatabase(cafe.path);
    awaitBlocking(db.database());
    Order saved;
    awaitBlocking(db.run([&saved, &data = cafe.data](Connection& c) {
        refreshPlannerStatistics(c);
        std::printf("the café: %d tables, %d waiters, %d past orders with %d lines\n",
            static_cast<int>(data.tableIds.size()), static_cast<int>(data.waiterIds.size()), data.pastOrders,
            data.pastLines);
        const Actor actor{u"user"_s, data.userId, u"Cashier"_s, std::nullopt};
        QList<CartLine> lines;
        for (const ValueRow& row :
            c.rawQuery(u"SELECT id, name, sale_price, cost_price FROM products ORDER BY rowid LIMIT 5"_s)) {
            CartLine line;
            line.productId = row.value(u"id"_s).toString();
            line.name = row.value(u"name"_s).toString();
            line.unitPrice = row.value(u"sale_price"_s).toLongLong();
            line.costPrice = row.value(u"cost_price"_s).toLongLong();
            line.qty = 1;
            lines << line;
        }
        c.execute(u"BEGIN IMMEDIATE"_s);
        saved
            = OrderRepository::createOrder(c, {.orderType = u"takeaway"_s}, lines, actor, dateParam(data.now))
                  .order;
        c.execute(u"COMMIT"_s);
    }));
    require(saved.items.size() == 5, "a saved order of five lines");

    PosSessionState session;
    PosController till(session);
    till.loadOrder(saved);
    // One tap on the first line, then the event loop runs until the cart shows what was stored.
    const auto tap = [&till] {
        const double wanted = till.cart.value().first().qty + 1;
        till.incrementLine(0);
        while (till.orderEditsPending() || till.cart.value().first().qty != wanted) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        const char* name = "cafe_plus_tap_saved_line";
        const QStringList traced = traceOf(db, tap);
        const std::optional<Order> stored = awaitBlocking(OrderRepository().getOrder(saved.id));
        require(
            stored && stored->items.first().qty == till.cart.value().first().qty, "the cart shows the store");
        const int rows = replay(statements, traced);
        std::printf("%s: %d statements\n", name, static_cast<int>(traced.size()));
        printSlowest(statements, traced, name);
        measure(
            name, tap, [&] { require(replay(statements, traced) == rows, name); }, kTiming);
    }
    sqlite3_close(handle);
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, [] { return zavod::run(); });
}
