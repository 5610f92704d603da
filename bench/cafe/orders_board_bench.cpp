// The orders board on the generated café (2,000 open orders, 100,000 paid and cancelled ones over
// a year), with customer names on the takeaway and delivery orders, 5,000 customers with phones
// and 20,000 logged calls added: (a) the board's load (every open order, history page 1, calls
// page 1), (b) history pages 1 and 2,000 for each status group and each order type, (c) the three
// history searches (a part of an order number, the start of a name, a phone key), each through
// the repository and the database service against the very statements it ran, as SQLite traced
// them, replayed straight on the C API; (d) the open tab's search over the 2,000 open orders at
// one keystroke against asking the database for the same rows; (e) the open tab's first paint of
// its 2,000 cards against that of 50. Prints the plans, then one BENCH line per measure of (a) to
// (d) and a COMPARE line for (e), whose two sides are both ours.
#include "bench_harness.h"
#include "cafe/order_board_content.h"
#include "cafe/order_repository.h"
#include "cafe/orders_board_controller.h"
#include "cafe/ui/open_orders_tab.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QApplication>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 9, .warmups = 1, .budgetMs = 2500, .minSamples = 5};

class QuietSink final : public NotificationSink {
public:
    void show(const Notification&) override { }
};

// What the generator leaves out and the board searches by: names on the orders that are not
// dine-in, customers with phones (a fifth of those orders belong to one) and the call log.
void addBoardData(Connection& c)
{
    c.execute(
        u"UPDATE orders SET customer_name = 'Customer ' || (rowid % 5000) WHERE order_type != 'dine_in'"_s);
    const QString now = u"2026-06-15T12:00:00.000Z"_s;
    for (int i = 0; i < 5000; ++i) {
        const QString phone = u"0100"_s + QString::number(2000000 + i * 7);
        c.execute(
            u"INSERT INTO customers (id, name, phone, phone_key, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
            {u"cust-%1"_s.arg(i), u"Customer %1"_s.arg(i), phone, phone.right(9), now, now});
    }
    c.execute(
        u"UPDATE orders SET customer_id = 'cust-' || (rowid % 5000) WHERE order_type != 'dine_in' AND rowid % 5 = 0"_s);
    for (int i = 0; i < 20000; ++i) {
        const QString phone = u"0100"_s + QString::number(2000000 + (i % 9000) * 7);
        const QString at = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                               .addSecs(qint64(i) * 600)
                               .toString(Qt::ISODateWithMs);
        c.execute(
            u"INSERT INTO call_logs (id, phone, phone_key, customer_id, status, created_at, updated_at) VALUES (?, ?, ?, ?, 'handled', ?, ?)"_s,
            {u"call-%1"_s.arg(i), phone, phone.right(9),
                i % 9000 < 5000 ? QVariant(u"cust-%1"_s.arg(i % 9000)) : QVariant(), at, at});
    }
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    useAsServiceDatabase(cachedCafeDataset().path);
    awaitBlocking(db.transaction([](Connection& c) { addBoardData(c); }));
    awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
    services().registerPermanent<NotificationSink>(std::make_shared<QuietSink>());

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    OrderRepository orders;
    {
        Statements statements(handle);
        // Measures a flow of the program against its own statements replayed on the C API.
        const auto compare = [&](const std::string& name, const std::function<void()>& ours) {
            const QStringList traced = traceOf(db, ours);
            const int rows = replay(statements, traced);
            std::printf("%s: %d statements, %d rows\n", name.c_str(), static_cast<int>(traced.size()), rows);
            for (const QString& sql : traced) {
                awaitBlocking(db.run([name, sql](Connection& c) { printPlan(c, name, sql); }));
            }
            measure(
                name, ours, [&] { require(replay(statements, traced) == rows, name); }, kTiming);
        };

        OrdersBoardController board;
        compare("orders_board_load", [&] { awaitBlocking(board.load()); });
        require(board.openOrders.value().size() == 2'000 && board.historyTotal.value() == 100'000
                && board.callsTotal.value() == 20'000,
            "the board's lists");

        const std::optional<QString> none;
        for (const QString& status : {u"done"_s, u"closed"_s, u"cancelled"_s}) {
            for (const int page : {1, 2'000}) {
                compare("orders_page_" + status.toStdString() + "_p" + std::to_string(page),
                    [&] { awaitBlocking(orders.pageOrders(none, page, none, status)); });
            }
        }
        for (const QString& type : {u"dine_in"_s, u"takeaway"_s, u"delivery"_s}) {
            for (const int page : {1, 2'000}) {
                compare("orders_page_done_" + type.toStdString() + "_p" + std::to_string(page),
                    [&] { awaitBlocking(orders.pageOrders(type, page, none, u"done"_s)); });
            }
        }
        const std::pair<const char*, QString> searches[] = {
            {"orders_search_number_part", u"0007"_s},
            {"orders_search_name_prefix", u"Customer 123"_s},
            {"orders_search_phone_key", u"+20 100 200 0070"_s},
        };
        for (const auto& search : searches) {
            const char* name = search.first;
            const QString text = search.second;
            const PagedResult<Order> found = awaitBlocking(orders.pageOrders(none, 1, text, u"done"_s));
            std::printf("%s finds %d\n", name, found.total);
            require(found.total > 0, name);
            compare(name, [&] { awaitBlocking(orders.pageOrders(none, 1, text, u"done"_s)); });
        }

        // One keystroke in the open tab: the loaded list filtered, against the database asked.
        const QList<Order> open = board.openOrders.value();
        const QString typed = u"customer 12"_s;
        const qsizetype shown = filterOpenOrders(open, std::nullopt, typed).size();
        const QString asked
            = u"SELECT o.id FROM orders o LEFT JOIN cafe_tables t ON t.id = o.table_id WHERE o.status IN "
              u"('open','bill_requested','billed') AND (lower(o.order_no) LIKE '%customer 12%' OR "
              u"lower(t.name) "
              u"LIKE '%customer 12%' OR lower(o.customer_name) LIKE '%customer 12%') ORDER BY o.opened_at DESC"_s;
        require(replay(statements, {asked}) == shown, "the open search finds what the database does");
        std::printf(
            "the open search lists %d of %d\n", static_cast<int>(shown), static_cast<int>(open.size()));
        measure(
            "orders_open_filter_keystroke", [&] { filterOpenOrders(open, std::nullopt, typed); },
            [&] { replay(statements, {asked}); }, kTiming);
    }
    sqlite3_close(handle);

    // The open tab's first paint: 2,000 cards against 50.
    QWidget window;
    window.resize(1280, 800);
    window.show();
    OrdersBoardController many;
    awaitBlocking(many.load());
    OrdersBoardController few;
    QList<Order> fifty = many.openOrders.value().mid(0, 50);
    few.openOrders = fifty;
    const auto firstPaint = [&window](OrdersBoardController& controller) {
        auto* tab = new OpenOrdersTab(controller, &window);
        tab->resize(window.size());
        tab->show();
        tab->repaint();
        delete tab;
    };
    compareOurs(
        "orders_open_tab_first_paint_2000_vs_50", [&] { firstPaint(many); }, [&] { firstPaint(few); },
        kTiming);
    window.close();
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
