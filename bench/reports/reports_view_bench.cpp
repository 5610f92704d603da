// The reports screen on the report benchmarks' generated shop: for each tab over this year, the
// time from `selectTab` to the tab's page filled with the answer (cards, charts and tables
// rebuilt, layouts settled), against the controller's load of the same tab alone, without a
// page. And the line chart's model of 366 daily points of two series, on its own.
// ZAVOD_BENCH_SCALE=<n> divides every size by n for a quick check that the program runs.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "reports/ui/reports_view.h"
#include "reports_dataset.h"
#include "reports_screen/report_chart_model.h"
#include "reports_screen/reports_controller.h"
#include "temporary_home.h"

#include <QApplication>
#include <QDate>

#include <cstdio>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

int run()
{
    const int divisor = reportsBenchScale();
    const bench::CachedSales sales = cachedReportsDataset(divisor);
    std::printf("# scale 1/%d: %d sales lines\n", divisor, sales.data.saleItems);
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    bench::useAsServiceDatabase(sales.path);
    {
        // The generator writes the current schema without recording its version.
        Connection copy(db.databasePath());
        copy.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    }
    awaitBlocking(db.database());
    const StillClock clock(QDateTime(QDate(2025, 12, 30), QTime(18, 0), Qt::UTC));
    Clock::setCurrent(&clock);

    qint64 sink = 0;
    {
        ReportsController shown;
        ReportsController alone;
        awaitBlocking(shown.setPreset(ReportRangePreset::thisYear));
        awaitBlocking(alone.setPreset(ReportRangePreset::thisYear));
        ReportsView view(shown);
        view.resize(1440, 900);
        view.show();
        QCoreApplication::processEvents();
        const bench::MeasureOptions timing{.samples = 9, .budgetMs = 6000, .minSamples = 1};
        const std::pair<const char*, ReportTab> tabs[]
            = {{"sales", ReportTab::sales}, {"profit", ReportTab::profit},
                {"inventory", ReportTab::inventory}, {"expenses", ReportTab::expenses},
                {"customers", ReportTab::customers}, {"suppliers", ReportTab::suppliers}};
        for (const auto& entry : tabs) {
            const std::string name = entry.first;
            const ReportTab tab = entry.second;
            // Another tab open first, so that `selectTab` has something to do; setting the value
            // loads nothing.
            const ReportTab other = tab == ReportTab::sales ? ReportTab::profit : ReportTab::sales;
            alone.tab = tab;
            bench::measure(
                "reports_view_" + name,
                [&] {
                    shown.tab = other;
                    awaitBlocking(shown.selectTab(tab));
                    QCoreApplication::processEvents();
                    sink += shown.loading.value() ? 0 : 1;
                },
                [&] {
                    awaitBlocking(alone.load(true));
                    sink += alone.loading.value() ? 0 : 1;
                },
                timing);
        }
        shown.close();
        alone.close();
    }

    QStringList keys;
    QList<qint64> revenue;
    QList<qint64> profit;
    for (int i = 0; i < 366; ++i) {
        keys.append(QDate(2024, 1, 1).addDays(i).toString(u"yyyy-MM-dd"_s));
        revenue.append(100'000 + i * 37);
        profit.append(i % 7 == 0 ? -500 : 20'000 + i);
    }
    const QList<ReportChartSeries> series{{u"Revenue"_s, Qt::red, revenue}, {u"Profit"_s, Qt::green, profit}};
    bench::measureOurs("reports_chart_model_366_days",
        [&] { sink += reportLineChartModel(keys, series, 2).labelPositions.size(); });
    bench::require(sink != 0, "tabs filled");
    Clock::setCurrent(nullptr);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    // The page is laid out and painted off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return zavod::bench::runGuarded(zavod::run);
}
