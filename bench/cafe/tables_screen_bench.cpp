// The tables screen on the generated café (500 tables over 6 areas, 2,000 open orders of which
// 400 are dine-in, 100,000 past orders), off screen at 1280 × 800: (a) `TablesController::load`
// until the floor has painted, on a floor already shown (the reload every change event runs,
// which updates the 500 cards in place), (b) the same on a new screen, whose 500 cards are made,
// and (c) one tick of the 15 s clock until the floor has painted again. The baseline of (a) and
// (b) runs the very statements the load ran, as SQLite traced them, on a second connection
// straight on the C API; a tick runs no statement, so (c) has no baseline doing its work and is
// timed alone. Prints one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/periodic_rebuild.h"
#include "cafe/tables_controller.h"
#include "cafe/ui/table_card.h"
#include "cafe/ui/table_floor_view.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QApplication>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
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

// A clock timer fired by hand.
class HandTimer final : public RebuildTimer {
public:
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire() { Q_EMIT timeout(); }

private:
    bool m_active = false;
};

// A clock that moves on a minute at each tick of the screen's timer.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(QDateTime now)
        : m_now(std::move(now))
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_system.monotonicMs(); }
    void step() { m_now = m_now.addSecs(60); }

private:
    QDateTime m_now;
    SystemClock m_system;
};

// The floor of one controller in the window, as the screen shows it.
struct Screen {
    HandTimer timer;
    TablesController controller{&timer};
    std::unique_ptr<TableFloorView> view;

    explicit Screen(QWidget& window)
        : view(std::make_unique<TableFloorView>(controller))
    {
        window.layout()->addWidget(view.get());
        view->show();
    }
    ~Screen() { controller.close(); }

    void paint()
    {
        QCoreApplication::processEvents();
        view->repaint();
    }
    void load()
    {
        awaitBlocking(controller.load(false));
        paint();
    }
};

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
    SteppedClock clock(data.now);
    Clock::setCurrent(&clock);

    QWidget window;
    window.resize(1280, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.show();

    auto shown = std::make_unique<Screen>(window);
    shown->load();
    const int cards = static_cast<int>(shown->view->grid()->cards().size());
    int busy = 0;
    for (const TableWithOrder& table : shown->controller.floorTables.value()) {
        busy += table.order ? 1 : 0;
    }
    require(cards == static_cast<int>(data.tableIds.size()) && busy > 0, "every table on the floor");
    std::printf("the floor shows %d tables, %d of them with an open order\n", cards, busy);

    const auto reload = [&] { shown->load(); };
    const auto fresh = [&] {
        Screen screen(window);
        screen.load();
        require(screen.view->grid()->cards().size() == cards, "a new floor shows every table");
    };
    const auto timesShown = [&shown] {
        QStringList times;
        for (const TableCard* card : shown->view->grid()->cards()) {
            times << card->content().times.time;
        }
        return times;
    };
    const QStringList timesBefore = timesShown();
    const auto tick = [&] {
        clock.step();
        shown->timer.fire();
        shown->paint();
    };

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        Statements statements(handle);
        const QStringList traced = traceOf(db, reload);
        const int rows = replay(statements, traced);
        std::printf("a load runs %d statements reading %d rows\n", static_cast<int>(traced.size()), rows);
        for (const QString& sql : traced) {
            awaitBlocking(db.run([sql](Connection& c) { printPlan(c, "tables_screen_load", sql); }));
        }
        printSlowest(statements, traced, "tables_screen_load");
        const auto baseline = [&] { require(replay(statements, traced) == rows, "tables screen load"); };
        measure("tables_screen_reload_painted", reload, baseline, kTiming);
        measure("tables_screen_first_load_painted", fresh, baseline, kTiming);
        require(traceOf(db, tick).isEmpty(), "a tick runs no statement");
        measureOurs("tables_screen_clock_tick_painted", tick, kTiming);
        require(timesShown() != timesBefore, "a tick moves the times on");
    }
    sqlite3_close(handle);
    shown.reset();
    window.close();
    Clock::setCurrent(nullptr);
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
