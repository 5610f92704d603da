/*
 * Loads the dashboard's figures and publishes them through observable properties. open() starts a
 * full load and repeats it when followed data changes; close() stops that and makes loads still
 * running drop their results. A full load runs five loaders side by side, while choosing a range
 * or a stock page reruns only the loader concerned. Each loader here that queries the repositories
 * works on local copies and, after waiting, checks that the controller is alive and open before it
 * touches members again. Errors reach the user through guard().
 */
#include "dashboard/dashboard_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "dashboard/dashboard_expiry.h"
#include "users/controller_session.h"
#include "users/permission.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QDateTime now()
{
    return Clock::current().now();
}

// Noon lies well inside the day, so a clock change around midnight cannot shift the starting point
// to a neighbouring date before startOfDay() is applied.
QDateTime startOfDate(const QDate& day)
{
    return startOfDay(QDateTime(day, QTime(12, 0)));
}

} // namespace

DashboardController::DashboardController(QObject* parent)
    : QObject(parent)
    , m_expiry(new DashboardExpiry(this))
{
    bindPermission(canViewSalesHistory, Permission::viewSalesHistory);
    bindPermission(canViewReports, Permission::viewReports);
    bindPermission(canManageExpenses, Permission::manageExpenses);
    bindPermission(canManageProducts, Permission::manageProducts);
}

DashboardController::~DashboardController() = default;

void DashboardController::open()
{
    // The flag is cleared before the first load starts; otherwise the loaders would discard what
    // they fetch when the screen is reopened.
    m_closed = false;
    m_changes.follow(this,
        {DataDomain::sales, DataDomain::returns, DataDomain::expenses, DataDomain::stock, DataDomain::shifts,
            DataDomain::products, DataDomain::settings},
        u"DashboardController.load"_s, [this] { return load(); });
    runDetached(u"DashboardController.load"_s, load());
}

void DashboardController::close()
{
    // Loads already waiting are not cancelled. They see this flag when they resume and return
    // without publishing.
    m_closed = true;
    m_changes.stop();
    m_expiry->close();
}

std::optional<TopProductRow> DashboardController::topProduct() const
{
    const QList<TopProductRow> rows = topProducts.value();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first();
}

QString DashboardController::rangeLabel() const
{
    return dashboardRangeLabel(range.value(), customRange.value());
}

std::pair<QDateTime, QDateTime> DashboardController::rangeBounds() const
{
    return dashboardRangeBounds(range.value(), customRange.value(), now());
}

QCoro::Task<> DashboardController::load()
{
    // The overlay covers only a screen that has nothing to show yet.
    QProperty<bool>* flag = summary.value() ? nullptr : &busy;
    co_await guard(
        this, [this] { return loadAll(); }, kErrorTitle, flag);
}

// Runs one loader to its end and keeps its exception instead of letting it out, so that one
// failure does not stop loadAll() from waiting for the others. The shared pointer gives all the
// wrappers one slot, and only the first failure to occur is stored.
QCoro::Task<> DashboardController::settle(QCoro::Task<> task, std::shared_ptr<std::exception_ptr> firstError)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (!*firstError) {
            *firstError = std::current_exception();
        }
    }
}

QCoro::Task<> DashboardController::loadAll()
{
    // Every loader starts now; each is awaited to its end so that none outlives this load.
    auto firstError = std::make_shared<std::exception_ptr>();
    // QCoro tasks run as soon as they are created, up to their first suspension, so building the
    // array starts all five. Awaiting them in order afterwards does not make them run one after
    // another.
    QCoro::Task<> loaders[] = {settle(loadSummary(), firstError), settle(loadSeries(), firstError),
        settle(loadRangeTotals(), firstError), settle(loadLowStock(lowStockPage.value()), firstError),
        settle(loadExpiry(), firstError)};
    for (QCoro::Task<>& loader : loaders) {
        co_await std::move(loader);
    }
    // The error is raised only once every loader has ended, so guard() handles a single failure
    // and whatever the other loaders published stays in place.
    if (*firstError) {
        std::rethrow_exception(*firstError);
    }
}

QCoro::Task<> DashboardController::loadSummary()
{
    QPointer<DashboardController> self(this);
    // The repositories are copied into the coroutine because the controller may be destroyed while
    // a query is pending, and its members would go with it.
    const SalesStatsRepository stats = m_stats;
    const StockItemRepository stock = m_stock;
    const DashboardRepository dashboard = m_dashboard;
    DashboardSummary loaded = co_await stats.dashboardSummary();
    const int lowStock = co_await stock.countLowStock();
    const int active = co_await dashboard.countActiveStockItems();
    // stillAlive() must come first, since m_closed can be read only while the object exists.
    // Nothing is published before all three queries have finished, so a failure in one leaves the
    // old summary standing.
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    loaded.lowStockCount = lowStock;
    activeStockItems = active;
    summary = loaded;
}

QCoro::Task<> DashboardController::loadSeries()
{
    QPointer<DashboardController> self(this);
    const SalesStatsRepository stats = m_stats;
    const QDateTime at = now();
    const QDate today = at.toLocalTime().date();
    const QDateTime end = endOfDay(at);
    // Going back 11 months from the first of this month covers 12 calendar months: in May 2024 the
    // period starts on 1 June 2023. The daily series below goes back 29 days, which with today
    // makes 30.
    const QDate monthStart = QDate(today.year(), today.month(), 1).addMonths(-11);
    const QList<SalesBucket> daily = co_await stats.series(startOfDate(today.addDays(-29)), end);
    const QList<SalesBucket> monthly
        = co_await stats.series(startOfDate(monthStart), end, ReportBucket::month);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    dailySeries = daily;
    monthlySeries = monthly;
    // The period ends today, so the last bucket is read as the current month; an empty series
    // gives 0.
    monthSales = monthly.isEmpty() ? 0 : monthly.last().revenue;
}

QCoro::Task<> DashboardController::loadRangeTotals()
{
    QPointer<DashboardController> self(this);
    const SalesStatsRepository stats = m_stats;
    const DashboardRepository dashboard = m_dashboard;
    // The bounds are worked out once, before any waiting, so every query below covers the same
    // period even if the clock or the selected range moves on meanwhile.
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    const QList<SalesBucket> days = co_await stats.series(from, to);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    qint64 revenue = 0;
    qint64 count = 0;
    qint64 profit = 0;
    for (const SalesBucket& day : days) {
        revenue += day.revenue;
        count += day.invoiceCount;
        profit += day.profit;
    }
    // Results are published step by step as they arrive. If a later query fails, the figures
    // already set stay new while the remaining ones keep their previous values.
    rangeRevenue = revenue;
    rangeSalesCount = count;
    rangeProfit = profit;
    const qint64 expenses = co_await stats.expensesTotal(from, to);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    rangeExpenses = expenses;
    const QList<TopProductRow> top = co_await stats.topProducts(from, to, kTopProducts);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    topProducts = top;
    const PaymentTotals paid = co_await dashboard.paymentsByMethod(from, to);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    payments = paid;
}

QCoro::Task<> DashboardController::loadLowStock(int page)
{
    QPointer<DashboardController> self(this);
    // The lambda owns a copy of the repository and does not capture the controller, so it can
    // still be called for another page after the controller is gone.
    auto fetch = [stock = m_stock](int number) {
        return stock.listStockItems(kLowStockPageSize, number, u"stock_qty"_s, true);
    };
    const PagedResult<StockItem> result
        = co_await fetchPageOrLast<PagedResult<StockItem>>(fetch, page, kLowStockPageSize);
    if (!stillAlive(self) || m_closed) {
        co_return;
    }
    lowStockRows = result.items;
    lowStockTotal = result.total;
    // The stored page is the one the result reports, not the one requested. loadAll() passes it
    // back in, so a reload stays on the page being shown.
    lowStockPage = result.page;
}

QCoro::Task<> DashboardController::loadExpiry()
{
    co_await m_expiry->loadExpiry();
}

QCoro::Task<> DashboardController::selectRange(DashboardRange preset)
{
    // A custom range needs dates and therefore goes through applyCustomRange(). Choosing the
    // active preset again does nothing unless custom dates are still set, in which case they have
    // to be cleared and the totals reloaded.
    if (preset == DashboardRange::custom || (preset == range.value() && !customRange.value())) {
        co_return;
    }
    // Both properties are updated before the load because rangeBounds() reads them as soon as the
    // loader starts.
    range = preset;
    customRange = std::nullopt;
    co_await guard(
        this, [this] { return loadRangeTotals(); }, kErrorTitle);
}

QCoro::Task<> DashboardController::pickCustomRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    QPointer<DashboardController> self(this);
    DateRangeRequest request;
    request.first = QDate(2020, 1, 1);
    request.last = now().toLocalTime().date();
    request.initial = customRange.value().value_or(DateRange{});
    request.helpText = trKey(u"dashboard.range.tooltip"_s);
    const std::optional<DateRange> chosen = co_await dialogs->pickDateRange(request);
    // The dialog can outlive the controller, and closing it without a choice leaves the current
    // range and its totals as they were.
    if (!stillAlive(self) || !chosen) {
        co_return;
    }
    co_await applyCustomRange(*chosen);
}

QCoro::Task<> DashboardController::applyCustomRange(DateRange days)
{
    customRange = days;
    range = DashboardRange::custom;
    co_await guard(
        this, [this] { return loadRangeTotals(); }, kErrorTitle);
}

QCoro::Task<> DashboardController::showLowStockPage(int page)
{
    co_await guard(
        this, [this, page] { return loadLowStock(page); }, kErrorTitle);
}

QCoro::Task<bool> DashboardController::saveExpiryWarningDays(int days)
{
    co_return co_await m_expiry->saveExpiryWarningDays(days);
}

} // namespace zavod
