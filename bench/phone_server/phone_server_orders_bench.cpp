// The waiter phones' tables and orders. On a café of 60 tables in 6 areas with 25 open dine-in
// orders of 1 to 8 lines and 40 waiters: GET /api/v1/tables over 64 kept-alive loopback
// connections, each with a waiter session of its own, driven by the load client in its own
// process, against the tables query on the SQLite C API in the same run (the server serves one
// request at a time, so its time per request is one second over its rate); then POST of an item
// onto a 20-line order, one request at a time, against the statements that request ran, as SQLite
// traced them, replayed on a second connection. Then the same GET on the generated café of 500
// tables (495 active), reported without a goal. "--quick" for one short run that only checks the
// program.
#include "bench_harness.h"
#include "cafe/cafe_table_repository.h"
#include "cafe/lan_session_repository.h"
#include "cafe/order_repository.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_service.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kConnections = 64;
constexpr int kQuickConnections = 4;
constexpr int kOrderLines = 20;
const QString kAllPermissions
    = u"open_table,add_items,edit_items,remove_items,request_bill,transfer_table,view_all_tables"_s;

struct TablesFigures {
    double perRequestMs = 0;
    double p99Ms = 0;
    double rps = 0;
    double meanMs = 0;
    double baselineMs = 0;
    int tables = 0;
    int connections = 0;
};

// The phone server on loopback over the service's database, with a session per connection
// spread over the active waiters, each of whom may do everything.
struct PhoneServer {
    std::unique_ptr<LanServerService> server;
    quint16 port = 0;
    QStringList tokens;
};

PhoneServer startPhoneServer()
{
    DatabaseService& db = DatabaseService::instance();
    const ValueRows waiterRows = awaitBlocking(db.run([](Connection& c) {
        c.execute(u"UPDATE waiters SET permissions = ? WHERE is_active = 1"_s, {kAllPermissions});
        return c.rawQuery(u"SELECT id FROM waiters WHERE is_active = 1 ORDER BY username"_s);
    }));
    require(!waiterRows.isEmpty(), "the café has active waiters");
    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    PhoneServer phone;
    phone.server = std::make_unique<LanServerService>(options);
    awaitBlocking(phone.server->init());
    require(phone.server->serverState.value() == LanServerState::running, "the phone server runs");
    phone.port = phone.server->listeningPort();
    const LanSessionRepository sessions;
    for (int i = 0; i < kConnections; ++i) {
        const QString waiterId = waiterRows.at(i % waiterRows.size()).value(u"id"_s).toString();
        phone.tokens << awaitBlocking(sessions.create(u"bench-"_s + QString::number(i), u"Bench phone"_s,
                                          QString(LanSession::kWaiter), waiterId))
                            .token;
    }
    return phone;
}

void stopPhoneServer(PhoneServer& phone)
{
    awaitBlocking(phone.server->stop());
    phone.server.reset();
}

// GET /api/v1/tables under load, and the tables query on the C API.
TablesFigures measureTables(const PhoneServer& phone, bool quick)
{
    DatabaseService& db = DatabaseService::instance();
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    QStringList requestFiles;
    // A quick run only checks the program; a sanitized build answers too slowly for 64 at once.
    const int connections = quick ? kQuickConnections : kConnections;
    for (const QString& token : phone.tokens.mid(0, connections)) {
        const QByteArray request = lanRequest("GET", "/api/v1/tables", token);
        // Each session used once before the load, as phones in use are.
        require(repliedWith(fetchOnce(phone.port, request), 200), "the tables are listed");
        requestFiles << writeRequestFile(files, request);
    }
    TablesFigures figures;
    const QStringList traced
        = traceOf(db, [] { awaitBlocking(CafeTableRepository().listTablesWithOrders()); });
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        figures.tables = replay(statements, traced);
        // Each sample runs the query for about half a second: a large café's tables take so much
        // longer than a small one's that a fixed count would cost minutes for no steadier median.
        const double roundMs = elapsedMs([&] {
            for (int i = 0; i < 5; ++i) {
                require(replay(statements, traced) == figures.tables, "the baseline reads every table");
            }
        }) / 5;
        const int rounds
            = std::clamp(static_cast<int>(500 / std::max(roundMs, 0.001)), 20, quick ? 200 : 2000);
        std::vector<double> samples;
        for (int s = 0; s < (quick ? 3 : 7); ++s) {
            samples.push_back(elapsedMs([&] {
                for (int i = 0; i < rounds; ++i) {
                    require(replay(statements, traced) == figures.tables, "the baseline reads every table");
                }
            }) / rounds);
        }
        figures.baselineMs = median(samples);
    }
    sqlite3_close(handle);

    LanLoadRuns runs;
    std::vector<double> mean;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        const LanLoad load = runLanLoad(phone.port, connections, 1, 3, requestFiles);
        require(load.errors == 0, "every tables request answered with 200");
        std::printf(
            "run %d: %.0f requests/s mean %.3f ms p99 %.3f ms\n", i + 1, load.rps, load.meanMs, load.p99Ms);
        runs.add(load);
        mean.push_back(load.meanMs);
    }
    figures.connections = connections;
    figures.perRequestMs = runs.perRequestMs();
    figures.p99Ms = runs.p99Ms();
    figures.rps = runs.rps();
    figures.meanMs = median(mean);
    return figures;
}

// POST /api/v1/orders/:id/items onto an order of 20 lines, one request at a time: each adds a
// unit to one of its lines, so the order keeps its 20 lines.
void measureAddItem(const PhoneServer& phone, const CafeDataset& data, bool quick)
{
    DatabaseService& db = DatabaseService::instance();
    const Actor till{u"user"_s, data.userId, u"Cashier"_s, std::nullopt};
    const OrderRepository orders;
    const ValueRows products = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(
            u"SELECT id FROM products WHERE is_active = 1 AND has_variants = 0 ORDER BY rowid LIMIT ?"_s,
            {kOrderLines});
    }));
    require(products.size() == kOrderLines, "the café has twenty plain products");
    const Order order = awaitBlocking(orders.openTableOrder(till, data.freeTableId));
    std::vector<QByteArray> requests;
    for (const ValueRow& row : products) {
        ProductLineRequest line;
        line.productId = row.value(u"id"_s).toString();
        awaitBlocking(orders.addProductItem(order.id, till, line));
        requests.push_back(lanRequest("POST", "/api/v1/orders/" + order.id.toUtf8() + "/items",
            phone.tokens.front(), R"({"productId":")" + line.productId.toUtf8() + R"("})"));
    }
    size_t next = 0;
    const auto add = [&] {
        const QByteArray reply = fetchOnce(phone.port, requests[next++ % requests.size()]);
        require(repliedWith(reply, 200), "the item is added");
    };
    add();
    const QStringList traced = traceOf(db, add);
    const std::optional<Order> stored = awaitBlocking(orders.getOrder(order.id));
    require(stored && stored->items.size() == kOrderLines, "the order keeps its twenty lines");
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        const int rows = replay(statements, traced);
        std::printf("phone_server_add_item: %d statements\n", static_cast<int>(traced.size()));
        printSlowest(statements, traced, "phone_server_add_item");
        measure("phone_server_add_item", add,
            [&] { require(replay(statements, traced) == rows, "add item baseline"); },
            {.samples = quick ? 5 : 41, .budgetMs = quick ? 500.0 : 4000.0, .minSamples = 5});
    }
    sqlite3_close(handle);
}

CafeDatasetSize smallCafe(bool quick)
{
    CafeDatasetSize size;
    size.tables = 60;
    size.areas = 6;
    size.waiters = 40;
    size.openOrders = 25;
    size.openDineIn = 25;
    size.pastOrders = quick ? 200 : 5'000;
    return size;
}

int run(bool quick)
{
    const TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    {
        const CachedCafe cafe = cachedCafeDataset(smallCafe(quick));
        useAsServiceDatabase(cafe.path);
        awaitBlocking(db.database());
        awaitBlocking(loadMoneySettings());
        awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
        PhoneServer phone = startPhoneServer();
        const TablesFigures tables = measureTables(phone, quick);
        require(tables.tables == 60, "sixty tables listed");
        std::printf(
            "NOTE phone_server_tables requests_per_s=%.0f mean_latency_ms=%.3f connections=%d tables=%d "
            "(goal: at least 5000 requests/s, p99 at most 20 ms; median_ms is the server's time per "
            "request)\n",
            tables.rps, tables.meanMs, tables.connections, tables.tables);
        printMeasure("phone_server_tables", tables.perRequestMs, tables.baselineMs);
        std::printf("BENCH phone_server_tables_p99 median_ms=%.4f\n", tables.p99Ms);
        measureAddItem(phone, cafe.data, quick);
        stopPhoneServer(phone);
        awaitBlocking(db.close());
    }
    {
        CafeDatasetSize size;
        if (quick) {
            size.openOrders = 400;
            size.pastOrders = 200;
        }
        const CachedCafe cafe = cachedCafeDataset(size);
        useAsServiceDatabase(cafe.path);
        awaitBlocking(db.database());
        awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
        PhoneServer phone = startPhoneServer();
        const TablesFigures tables = measureTables(phone, quick);
        std::printf(
            "NOTE phone_server_tables_cafe tables=%d requests_per_s=%.0f per_request_ms=%.4f p99_ms=%.3f "
            "baseline_ms=%.4f (the generated café; no goal)\n",
            tables.tables, tables.rps, tables.perRequestMs, tables.p99Ms, tables.baselineMs);
        stopPhoneServer(phone);
        awaitBlocking(db.close());
    }
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    return zavod::bench::runMain(1, argv, [quick] { return zavod::run(quick); });
}
