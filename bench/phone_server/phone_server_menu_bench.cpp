// The waiter phones' menu on the generated catalogue of 100,000 products: GET
// /api/v1/menu/products for page 1 and for a name search, one request at a time, against the
// statements those requests ran, as SQLite traced them, replayed on a second connection straight
// on the C API. "--quick" for a short run that only checks the program.
#include "bench_harness.h"
#include "cafe/lan_session_repository.h"
#include "cafe/waiter_repository.h"
#include "catalogue_dataset.h"
#include "core/await_blocking.h"
#include "core/money.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_service.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QUrl>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// The statements to replay are taken from one traced pass of the two requests, so both sides of
// the measurement run the same SQL on the same file. What the phone server's side takes beyond the
// baseline is the cost of everything around that SQL.
int run(bool quick)
{
    const TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCatalogue catalogue = cachedCatalogue(CatalogueStart::firstRun, u"statistics-1"_s,
        [](Connection& c, const Catalogue&) { refreshPlannerStatistics(c); });
    // The path is set before the first call to database(), and the money settings are loaded only
    // once the database is open.
    useAsServiceDatabase(catalogue.path);
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());

    Waiter waiter;
    waiter.username = u"bench_waiter"_s;
    waiter.fullName = u"Bench Waiter"_s;
    waiter = awaitBlocking(WaiterRepository().create(waiter, u"bench-pass1"_s, std::nullopt));
    const QString token = awaitBlocking(
        LanSessionRepository().create(u"bench"_s, u"Bench phone"_s, QString(LanSession::kWaiter), waiter.id))
                              .token;

    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 leaves the choice of a free port to the system, so the real number is asked of the
    // server after init().
    options.portOverride = 0;
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();

    // A search as a waiter types it: the first letters of a name in the middle of the catalogue.
    const QString name = awaitBlocking(db.run([](Connection& c) {
        return c
            .rawQuery(u"SELECT name FROM products WHERE is_active = 1 ORDER BY name LIMIT 1 OFFSET 50000"_s)
            .value(0)
            .value(u"name"_s)
            .toString();
    }));
    const QString search = name.left(4);
    const QByteArray firstPage = lanRequest("GET", "/api/v1/menu/products", token);
    // The letters come from a product name and may hold a space or a non-ASCII letter, which
    // cannot stand bare in a request line.
    const QByteArray searched
        = lanRequest("GET", "/api/v1/menu/products?search=" + QUrl::toPercentEncoding(search), token);
    // One sample is both requests, one after the other. Each reply is checked for its status and a
    // piece of its body, so a quick error reply cannot pass for a fast listing.
    const auto ours = [&] {
        const QByteArray page = fetchOnce(port, firstPage);
        require(repliedWith(page, 200) && page.contains("\"limit\":50"), "page 1 is listed");
        const QByteArray found = fetchOnce(port, searched);
        require(repliedWith(found, 200) && found.contains("\"total\":"), "the search is answered");
    };
    // What the server does only on a first request is done here, before the trace is taken.
    ours();
    const QStringList traced = traceOf(db, ours);
    std::printf("the catalogue: %d products; search \"%s\"; %d statements\n", kCatalogueProducts,
        qPrintable(search), static_cast<int>(traced.size()));

    // The connection is read-only, so SQLite refuses a write if one turns up among the traced
    // statements.
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        // The block ends the life of the statements before sqlite3_close(), which answers
        // SQLITE_BUSY while prepared statements are still open.
        Statements statements(handle);
        // The row count of this first replay is what every later replay must reach.
        const int rows = replay(statements, traced);
        printSlowest(statements, traced, "phone_server_menu_products");
        measure("phone_server_menu_products", ours,
            [&] { require(replay(statements, traced) == rows, "the baseline reads the same rows"); },
            {.samples = quick ? 5 : 41, .budgetMs = quick ? 500.0 : 4000.0, .minSamples = 5});
    }
    sqlite3_close(handle);
    // The server goes first and the database after it, since the requests read from that database.
    awaitBlocking(server->stop());
    server.reset();
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    // The harness is given an argument count of 1, so "--quick" reaches only this program.
    return zavod::bench::runMain(1, argv, [quick] { return zavod::run(quick); });
}
