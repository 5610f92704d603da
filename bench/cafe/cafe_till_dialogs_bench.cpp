// The till's two café lists on the generated café (500 tables over 6 areas, 2,000 open orders of
// which 400 are dine-in, 100,000 past orders), each opened until its dialog has painted once, off
// screen at 1280 × 800: (a) the open orders dialog over the till's list of open takeaway and
// delivery orders as its reload reads it, and (b) the table chooser after its tables are read.
// The baseline runs the very statements ours ran, as SQLite traced them, on a second connection
// straight on the C API. Prints one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/order_repository.h"
#include "cafe/pos_session_state.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "pos/pos_controller.h"
#include "pos/ui/open_orders_dialog.h"
#include "pos/ui/table_picker_dialog.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QApplication>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .warmups = 2, .budgetMs = 3000, .minSamples = 7};

class QuietSink final : public NotificationSink {
public:
    void show(const Notification&) override { }
};

// Shows the dialog over the window, paints it once, then closes and deletes it.
void paintOnce(QDialog* dialog)
{
    dialog->show();
    dialog->repaint();
    dialog->hide();
    delete dialog;
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCafe cafe = cachedCafeDataset();
    const CafeDataset& data = cafe.data;
    useAsServiceDatabase(cafe.path);
    awaitBlocking(db.database());
    awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
    services().registerPermanent<NotificationSink>(std::make_shared<QuietSink>());

    PosSessionState session;
    PosController controller(session);
    QWidget window;
    window.resize(1280, 800);
    window.show();

    OrderRepository orders;
    int listed = 0;
    // What the till's reload does for the list, then the dialog over it.
    const auto openOrdersOnce = [&] {
        QList<Order> open = awaitBlocking(orders.listOpenOrders());
        open.removeIf([](const Order& order) { return order.isDineIn(); });
        controller.openOrders = open;
        auto* dialog = new OpenOrdersDialog(controller, &window);
        listed = dialog->rowCount();
        paintOnce(dialog);
    };
    int tiles = 0;
    const auto chooserOnce = [&] {
        awaitBlocking(controller.refreshTables());
        auto* dialog = new TablePickerDialog(controller, false, &window);
        tiles = dialog->tileCount();
        paintOnce(dialog);
    };
    openOrdersOnce();
    chooserOnce();
    require(listed > 0 && tiles == static_cast<int>(data.tableIds.size()), "rows and tiles shown");
    std::printf("the open orders dialog lists %d orders, the chooser %d tables\n", listed, tiles);

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        struct Flow {
            const char* name;
            std::function<void()> ours;
        };
        const Flow flows[] = {
            {"pos_open_orders_dialog_first_paint", openOrdersOnce},
            {"pos_table_chooser_first_paint", chooserOnce},
        };
        for (const Flow& f : flows) {
            const QStringList traced = traceOf(db, f.ours);
            const int rows = replay(statements, traced);
            std::printf("%s: %d statements, %d rows\n", f.name, static_cast<int>(traced.size()), rows);
            for (const QString& sql : traced) {
                awaitBlocking(db.run([name = f.name, sql](Connection& c) { printPlan(c, name, sql); }));
            }
            measure(
                f.name, f.ours, [&] { require(replay(statements, traced) == rows, f.name); }, kTiming);
        }
    }
    sqlite3_close(handle);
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
