#pragma once

#include "core/change_reloader.h"
#include "core/dialog_service.h"
#include "dashboard/dashboard_range.h"
#include "dashboard/dashboard_repository.h"
#include "inventory/stock_item.h"
#include "inventory/stock_item_repository.h"
#include "reports/sales_stats.h"
#include "reports/sales_stats_repository.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace zavod {

class DashboardExpiry;

// The state of the "/dashboard" screen: the figures of the chosen range, today's summary, the
// 30-day and 12-month series, the low-stock page and the expiry values, reloaded whenever
// sales, returns, expenses, stock, shifts, products or settings change. Created when the route
// opens, closed when it leaves. UI thread only.
class DashboardController : public QObject {
    Q_OBJECT
public:
    static constexpr int kLowStockPageSize = 8;
    static constexpr int kTopProducts = 10;
    static inline const QString kErrorTitle = QStringLiteral("Dashboard");

    explicit DashboardController(QObject* parent = nullptr);
    ~DashboardController() override;

    // Follows the data changes, then loads everything.
    void open();
    // Cancels the subscription; loads still under way finish without effect on the closed screen.
    void close();

    // Up while a full load runs that has no summary to show yet.
    QProperty<bool> busy{false};
    QProperty<std::optional<DashboardSummary>> summary;
    QProperty<int> activeStockItems{0};
    QProperty<DashboardRange> range{DashboardRange::today};
    QProperty<std::optional<DateRange>> customRange;
    // The chosen range's figures, minor units.
    QProperty<qint64> rangeRevenue{0};
    QProperty<qint64> rangeSalesCount{0};
    QProperty<qint64> rangeProfit{0};
    QProperty<qint64> rangeExpenses{0};
    QProperty<QList<TopProductRow>> topProducts;
    QProperty<PaymentTotals> payments;
    // The current month's net sales, from the monthly series.
    QProperty<qint64> monthSales{0};
    QProperty<QList<SalesBucket>> dailySeries;
    QProperty<QList<SalesBucket>> monthlySeries;
    QProperty<QList<StockItem>> lowStockRows;
    QProperty<int> lowStockTotal{0};
    QProperty<int> lowStockPage{1};
    // What the signed-in user may open from the cards, following the session.
    QProperty<bool> canViewSalesHistory{false};
    QProperty<bool> canViewReports{false};
    QProperty<bool> canManageExpenses{false};
    QProperty<bool> canManageProducts{false};

    // The expiry window, the expired and expiring products and the alert request.
    DashboardExpiry& expiry() const { return *m_expiry; }

    // The first of `topProducts`, or none.
    std::optional<TopProductRow> topProduct() const;
    // The custom days, or the name of the preset.
    QString rangeLabel() const;
    // The instants the chosen range covers, at the current clock's time.
    std::pair<QDateTime, QDateTime> rangeBounds() const;

    // Every loader under `guard`; busy only while no summary has been loaded.
    QCoro::Task<> load();
    // The five loaders at once; the first failure reaches the caller after all have ended, and
    // the loaders that succeeded keep what they wrote.
    QCoro::Task<> loadAll();
    QCoro::Task<> loadSummary();
    QCoro::Task<> loadSeries();
    QCoro::Task<> loadRangeTotals();
    // A page past the end while rows remain loads the last page.
    QCoro::Task<> loadLowStock(int page);
    QCoro::Task<> loadExpiry();

    // A preset other than `custom`; choosing the one shown again does nothing. Reloads only the
    // range figures.
    QCoro::Task<> selectRange(DashboardRange preset);
    // Asks for days through the registered `DialogService` (1 January 2020 to today); cancelling
    // changes nothing.
    QCoro::Task<> pickCustomRange();
    QCoro::Task<> applyCustomRange(DateRange days);
    QCoro::Task<> showLowStockPage(int page);
    QCoro::Task<bool> saveExpiryWarningDays(int days);

private:
    // Runs `task` to its end; the first failure among those sharing `firstError` is kept there.
    static QCoro::Task<> settle(QCoro::Task<> task, std::shared_ptr<std::exception_ptr> firstError);

    SalesStatsRepository m_stats;
    DashboardRepository m_dashboard;
    StockItemRepository m_stock;
    DashboardExpiry* m_expiry;
    ChangeReloader m_changes;
    bool m_closed = false;
};

} // namespace zavod
