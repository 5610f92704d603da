#pragma once

#include "data/base_repository.h"
#include "reports/sales_stats.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// Sales figures aggregated on demand from the sales, their lines, the returns and the expenses:
// net sales, profit, series by hour, day or month, the best sellers and the dashboard's head
// figures. Counted sales are the completed, partly and fully returned ones; returns count on the
// day they were made. Ranges are two instants, both included. Each figure is a core on the
// caller's connection (database thread) with an async form of one job. No state.
class SalesStatsRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    static constexpr int kMaxTopProducts = 200;

    // The statements behind the figures, for benchmarks that run them again on the C API.
    struct Statements {
        QString salesTotal;
        QString salesCount;
        QString refunds;
        QString soldCost;
        QString returnedCost;
        QString expenses;
        QString seriesSales;
        QString seriesSoldCost;
        QString seriesRefunds;
        QString seriesReturnedCost;
        QString topSold;
        // Completed by one "?" per product id, joined by ", ", and ") GROUP BY ri.product_id".
        QString topReturnedHead;
    };
    static const Statements& statements();

    // Sales total less refunds, minor units.
    static qint64 netSales(Connection& c, const QDateTime& from, const QDateTime& to);
    // Sales total less the cost of the sold lines, less refunds, plus the cost of the returned
    // quantities.
    static qint64 profit(Connection& c, const QDateTime& from, const QDateTime& to);
    // The sum of the active expenses paid from `from` to `to`, both included, in minor units;
    // 0 when there are none.
    static qint64 expensesTotal(Connection& c, const QDateTime& from, const QDateTime& to);
    // One bucket per key of `fillSeriesBuckets`, zero where nothing happened.
    static QList<SalesBucket> series(
        Connection& c, const QDateTime& from, const QDateTime& to, ReportBucket bucket = ReportBucket::day);
    // At most `limit` (kept within 1..200) products chosen by gross revenue, ordered by their
    // revenue after returns, highest first. Variants fall into their product's row.
    static QList<TopProductRow> topProducts(
        Connection& c, const QDateTime& from, const QDateTime& to, int limit);
    // Today's figures for the local day of `now`, the store's counts and the last seven days.
    static DashboardSummary dashboardSummary(Connection& c, const QDateTime& now);

    QCoro::Task<qint64> netSales(QDateTime from, QDateTime to) const;
    QCoro::Task<qint64> profit(QDateTime from, QDateTime to) const;
    QCoro::Task<qint64> expensesTotal(QDateTime from, QDateTime to) const;
    QCoro::Task<QList<SalesBucket>> series(
        QDateTime from, QDateTime to, ReportBucket bucket = ReportBucket::day) const;
    QCoro::Task<QList<TopProductRow>> topProducts(QDateTime from, QDateTime to, int limit) const;
    // For the current clock's time.
    QCoro::Task<DashboardSummary> dashboardSummary() const;
};

} // namespace zavod
