/*
 * Keeps the state of the reports screen, loads the open tab from the repositories and exports it.
 * An action first stores the new tab, range, segment or search and then starts a load, which reads
 * those values back. A loader takes a ticket, awaits its queries one by one and writes a result
 * only while the ticket is current and the screen is open. The sales, inventory, customers and
 * suppliers loaders finish with a page loader that has its own load sequence, so a table can also
 * be reloaded alone. The loaders catch no errors themselves; the actions run them through guard().
 */
#include "reports_screen/reports_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "reports/series_buckets.h"
#include "reports_screen/report_documents.h"
#include "reports_screen/report_exporter.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QDateTime now()
{
    return Clock::current().now();
}

QString errorTitle()
{
    return trKey(u"reports.errorTitle"_s);
}

// The field is a pointer to member, so one function serves the revenue, count, cost and expense
// columns. An empty list gives 0.
template <typename Row> qint64 sumOf(const QList<Row>& rows, qint64 Row::*field)
{
    qint64 total = 0;
    for (const Row& row : rows) {
        total += row.*field;
    }
    return total;
}

// What an export gave: the saved file's path, the print marker, or nothing when cancelled.
QCoro::Task<std::optional<QString>> runExport(
    std::shared_ptr<const ReportExporter> exporter, ReportDocument document, ReportExportFormat format)
{
    // The parameters are taken by value and so live in the coroutine's frame. The exporter
    // therefore stays alive until the export ends, even if setExporter() replaces it meanwhile.
    switch (format) {
    case ReportExportFormat::pdf:
        co_return co_await exporter->exportPdf(std::move(document));
    case ReportExportFormat::excel:
        co_return co_await exporter->exportExcel(std::move(document));
    case ReportExportFormat::print:
        break;
    }
    const bool printed = co_await exporter->print(std::move(document));
    // Printing yields no path, so a fixed non-empty text stands for success; exportReport() only
    // tests whether there is a value.
    co_return printed ? std::optional<QString>(u"printer"_s) : std::nullopt;
}

} // namespace

QList<ReportExportMenuEntry> reportExportMenu()
{
    return {{ReportExportFormat::pdf, u"pdf"_s, trKey(u"reports.exportPdf"_s)},
        {ReportExportFormat::excel, u"excel"_s, trKey(u"reports.exportExcel"_s)},
        {ReportExportFormat::print, u"print"_s, trKey(u"reports.print"_s)}};
}

ReportsController::ReportsController(QObject* parent)
    : QObject(parent)
    , m_exporter(std::make_shared<ReportExporter>())
{
}

ReportsController::~ReportsController() = default;

void ReportsController::open()
{
    // Cleared before the load starts, because writable() refuses every result while it is set.
    m_closed = false;
    // The domains cover the data of all the tabs, but a change reloads only the tab that is open
    // at that moment, since load() goes by the current tab.
    m_changes.follow(this,
        {DataDomain::sales, DataDomain::returns, DataDomain::expenses, DataDomain::stock,
            DataDomain::purchases, DataDomain::customers, DataDomain::suppliers, DataDomain::products,
            DataDomain::categories, DataDomain::users},
        u"ReportsController.load"_s, [this] { return load(); });
    runDetached(u"ReportsController.load"_s, load(true));
}

void ReportsController::close()
{
    // The flag alone would not be enough: open() clears it again, and a load from before the
    // closing could then still write. Invalidating the tickets rules that out.
    m_closed = true;
    m_changes.stop();
    invalidateLoads();
}

void ReportsController::setExporter(std::shared_ptr<const ReportExporter> exporter)
{
    m_exporter = std::move(exporter);
}

bool ReportsController::writable(const LoadTicket& ticket) const
{
    // Reads members, so after an await callers must first test that the controller still exists.
    return !m_closed && ticket.isCurrent();
}

void ReportsController::invalidateLoads()
{
    // The six tab sequences and the five table sequences; a new loader's sequence has to be added
    // here, or its late answers survive a change of range. m_busyLoads stays out, because it
    // tracks the overlay and not any data.
    for (LoadSequence* loads : {&m_salesLoads, &m_profitLoads, &m_inventoryLoads, &m_expenseLoads,
             &m_customerLoads, &m_supplierLoads, &m_cashierPages, &m_valuationPages, &m_deadStockPages,
             &m_customerPages, &m_supplierPages}) {
        loads->invalidate();
    }
}

std::pair<QDateTime, QDateTime> ReportsController::rangeBounds() const
{
    // Worked out afresh from the clock at each call, so after midnight "today" means the new day
    // on the next load or export.
    return reportRangeBounds(preset.value(), customRange.value(), now());
}

ReportBucket ReportsController::bucketForRange() const
{
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    return reportBucketFor(bounds.first, bounds.second);
}

QString ReportsController::rangeLabel() const
{
    return reportRangeLabel(preset.value(), customRange.value());
}

QCoro::Task<> ReportsController::load(bool showBusy)
{
    // A quiet reload leaves the overlay as it is; a shown one keeps it up until its end.
    std::optional<LoadTicket> busy;
    if (showBusy) {
        busy = m_busyLoads.begin();
    }
    // The tab is read inside the guarded call, not when load() is entered. No member is read after
    // this await, so no check for a destroyed controller is needed.
    co_await guard(
        this, [this] { return loadOpenTab(); }, errorTitle());
}

QCoro::Task<> ReportsController::loadOpenTab()
{
    // Not a coroutine itself: it picks a loader and hands that loader's task to the caller.
    // Suppliers leave the switch by break and use the final return.
    switch (tab.value()) {
    case ReportTab::sales:
        return loadSalesTab();
    case ReportTab::profit:
        return loadProfitTab();
    case ReportTab::inventory:
        return loadInventoryTab();
    case ReportTab::expenses:
        return loadExpensesTab();
    case ReportTab::customers:
        return loadCustomersTab();
    case ReportTab::suppliers:
        break;
    }
    return loadSuppliersTab();
}

QCoro::Task<QStringList> ReportsController::bucketKeys(
    QDateTime from, QDateTime to, ReportBucket bucket) const
{
    // Within the limits in which the series lists every key, the keys need no data.
    if (std::optional<QStringList> keys = generatedSeriesKeys(bucket, from.toLocalTime(), to.toLocalTime())) {
        co_return *std::move(keys);
    }
    // Beyond those limits the keys are taken from the sales series of the same range and bucket.
    // The repository is copied into the frame, and after the await only locals are used, so this
    // needs no check that the controller still exists.
    const SalesStatsRepository stats = m_stats;
    const QList<SalesBucket> series = co_await stats.series(from, to, bucket);
    QStringList keys;
    keys.reserve(series.size());
    for (const SalesBucket& point : series) {
        keys << point.key;
    }
    co_return keys;
}

QCoro::Task<> ReportsController::loadSalesTab()
{
    // Becomes null if the controller is destroyed during an await. Each check tests it before
    // writable(), which would otherwise read members of a dead object. The other loaders follow
    // the same pattern.
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_salesLoads.begin();
    const SalesStatsRepository stats = m_stats;
    const ReportsRepository reports = m_reports;
    // Taken once, so the series, the categories and the top products cover the same range even if
    // midnight passes between the queries.
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    const ReportBucket bucket = reportBucketFor(from, to);

    const QList<SalesBucket> series = co_await stats.series(from, to, bucket);
    if (!self || !writable(ticket)) {
        co_return;
    }
    salesSeries = series;
    // Both totals are summed from the series stored just above, with no await in between, so they
    // always match it.
    netRevenue = sumOf(series, &SalesBucket::revenue);
    salesCount = sumOf(series, &SalesBucket::invoiceCount);

    const QList<CategorySalesRow> categories = co_await reports.revenueByCategory(from, to);
    if (!self || !writable(ticket)) {
        co_return;
    }
    categoryRevenue = categories;

    const QList<TopProductRow> top = co_await stats.topProducts(from, to, kTopProducts);
    if (!self || !writable(ticket)) {
        co_return;
    }
    topProducts = top;
    // The requested page is read after the awaits, so a reload keeps the current page, including
    // one asked for while the queries ran.
    co_await loadCashiersPage(m_requested.cashiers);
}

QCoro::Task<> ReportsController::loadProfitTab()
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_profitLoads.begin();
    const ReportsRepository reports = m_reports;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    const ReportBucket bucket = reportBucketFor(from, to);

    // salesTrend() takes the bucket keys as input, so they are fetched first. That may itself need
    // a query, hence a check after each of the two awaits.
    const QStringList keys = co_await bucketKeys(from, to, bucket);
    if (!self || !writable(ticket)) {
        co_return;
    }
    const QList<ProfitTrendPoint> trend = co_await reports.salesTrend(bucket, from, to, keys);
    if (!self || !writable(ticket)) {
        co_return;
    }
    // The trend and its three sums are written together, without an await between them, so the
    // totals never belong to another range than the trend.
    profitTrend = trend;
    profitRevenue = sumOf(trend, &ProfitTrendPoint::revenue);
    profitCostOfGoods = sumOf(trend, &ProfitTrendPoint::costOfGoods);
    profitExpenses = sumOf(trend, &ProfitTrendPoint::expenses);
}

QCoro::Task<> ReportsController::loadInventoryTab()
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_inventoryLoads.begin();
    const ReportsRepository reports = m_reports;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;

    // The stock summary takes no range and does not follow the range chip; the movements below do.
    const ReportStockSummary summary = co_await reports.stockSummary();
    if (!self || !writable(ticket)) {
        co_return;
    }
    stockSummary = summary;
    const QList<MovementTypeRow> movements = co_await reports.movementsByType(from, to);
    if (!self || !writable(ticket)) {
        co_return;
    }
    movementsByType = movements;
    // Read only now, so a segment switched during the queries above decides which table is loaded.
    // The other table is left as it was.
    if (showDeadStock.value()) {
        co_await loadDeadStockPage(m_requested.deadStock);
    } else {
        co_await loadValuationPage(m_requested.valuation);
    }
}

QCoro::Task<> ReportsController::loadExpensesTab()
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_expenseLoads.begin();
    const ReportsRepository reports = m_reports;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    const ReportBucket bucket = reportBucketFor(from, to);

    const QList<ExpenseByCategoryRow> categories = co_await reports.expensesByCategory(from, to);
    if (!self || !writable(ticket)) {
        co_return;
    }
    // Categories and their total are stored before the trend is queried, so they stand even if
    // that later query fails.
    expensesByCategory = categories;
    expensesTotal = sumOf(categories, &ExpenseByCategoryRow::total);
    const QStringList keys = co_await bucketKeys(from, to, bucket);
    if (!self || !writable(ticket)) {
        co_return;
    }
    const QList<ExpenseTrendPoint> trend = co_await reports.expenseTrend(bucket, from, to, keys);
    if (!self || !writable(ticket)) {
        co_return;
    }
    expenseTrend = trend;
}

QCoro::Task<> ReportsController::loadCustomersTab()
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_customerLoads.begin();
    const ReportsRepository reports = m_reports;
    // The total debt is independent of the chosen range, while the customer rows loaded afterwards
    // are given its bounds.
    const qint64 debt = co_await reports.totalCustomerDebt();
    if (!self || !writable(ticket)) {
        co_return;
    }
    customerDebt = debt;
    co_await loadCustomersPage(m_requested.customers);
}

QCoro::Task<> ReportsController::loadSuppliersTab()
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_supplierLoads.begin();
    const ReportsRepository reports = m_reports;
    // Works as in loadCustomersTab(): a total without a range first, then the last requested page
    // of the table.
    const qint64 owed = co_await reports.totalOwedToSuppliers();
    if (!self || !writable(ticket)) {
        co_return;
    }
    owedToSuppliers = owed;
    co_await loadSuppliersPage(m_requested.suppliers);
}

QCoro::Task<> ReportsController::loadCashiersPage(int page)
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_cashierPages.begin();
    // Recorded before the fetch, so a tab reload that starts meanwhile asks for the new page,
    // while cashierPage still names the page on screen.
    m_requested.cashiers = page;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    // The repository and the bounds are captured by value, so each page the helper asks for uses
    // the same range and none of them reads the controller.
    auto fetch = [reports = m_reports, from, to](
                     int number) { return reports.salesByCashier(from, to, number, kPageSize); };
    const auto result = co_await fetchPageOrLast<PagedResult<CashierSalesRow>>(fetch, page, kPageSize);
    if (!self || !writable(ticket)) {
        co_return;
    }
    // The page that came back is stored, not the one asked for, as the two can differ. Rows, total
    // and page number change together, with no await between them.
    m_requested.cashiers = result.page;
    cashierRows = result.items;
    cashierTotal = result.total;
    cashierPage = result.page;
}

QCoro::Task<> ReportsController::loadValuationPage(int page)
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_valuationPages.begin();
    m_requested.valuation = page;
    // The search text is fixed for the whole fetch; typing on meanwhile does not mix two searches
    // in one result.
    auto fetch = [reports = m_reports, search = inventorySearch.value()](
                     int number) { return reports.inventoryValuationPage(number, kPageSize, search); };
    const auto result = co_await fetchPageOrLast<PagedResult<StockValuationRow>>(fetch, page, kPageSize);
    if (!self || !writable(ticket)) {
        co_return;
    }
    m_requested.valuation = result.page;
    valuationRows = result.items;
    valuationTotal = result.total;
    valuationPage = result.page;
}

QCoro::Task<> ReportsController::loadDeadStockPage(int page)
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_deadStockPages.begin();
    m_requested.deadStock = page;
    // The cutoff is computed once per load from the current time, not from the chosen range, so
    // changing the range leaves its meaning alone.
    auto fetch = [reports = m_reports, cutoff = deadStockCutoff(now())](
                     int number) { return reports.deadStockPage(cutoff, number, kPageSize); };
    const auto result = co_await fetchPageOrLast<PagedResult<DeadStockRow>>(fetch, page, kPageSize);
    if (!self || !writable(ticket)) {
        co_return;
    }
    m_requested.deadStock = result.page;
    deadStockRows = result.items;
    deadStockTotal = result.total;
    deadStockPage = result.page;
}

QCoro::Task<> ReportsController::loadCustomersPage(int page)
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_customerPages.begin();
    m_requested.customers = page;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    // The segment is captured with the bounds, so a switch during the fetch affects only the load
    // that the switch itself starts.
    auto fetch = [reports = m_reports, top = topCustomers.value(), from, to](
                     int number) { return reports.customersPage(top, from, to, number, kPageSize); };
    const auto result = co_await fetchPageOrLast<PagedResult<CustomerReportRow>>(fetch, page, kPageSize);
    if (!self || !writable(ticket)) {
        co_return;
    }
    m_requested.customers = result.page;
    customerRows = result.items;
    customerTotal = result.total;
    customerPage = result.page;
}

QCoro::Task<> ReportsController::loadSuppliersPage(int page)
{
    QPointer<ReportsController> self(this);
    const LoadTicket ticket = m_supplierPages.begin();
    m_requested.suppliers = page;
    const std::pair<QDateTime, QDateTime> bounds = rangeBounds();
    const QDateTime from = bounds.first;
    const QDateTime to = bounds.second;
    // Captured by value like the customers' segment, so the order and the range stay the same for
    // the whole fetch.
    auto fetch = [reports = m_reports, byVolume = suppliersByVolume.value(), from, to](
                     int number) { return reports.suppliersPage(byVolume, from, to, number, kPageSize); };
    const auto result = co_await fetchPageOrLast<PagedResult<SupplierReportRow>>(fetch, page, kPageSize);
    if (!self || !writable(ticket)) {
        co_return;
    }
    m_requested.suppliers = result.page;
    supplierRows = result.items;
    supplierTotal = result.total;
    supplierPage = result.page;
}

QCoro::Task<> ReportsController::selectTab(ReportTab next)
{
    // Choosing the open tab again does not reload it.
    if (next == tab.value()) {
        co_return;
    }
    // Must be set before load(), which picks the loader by it. Requested pages are kept, so coming
    // back to a tab reloads the page it was on.
    tab = next;
    co_await load(true);
}

QCoro::Task<> ReportsController::setPreset(ReportRangePreset next)
{
    // A custom range needs days, so it can only be set through setCustomRange().
    if (next == ReportRangePreset::custom) {
        co_return;
    }
    // The preset leaves `custom` before its days are cleared, and setCustomRange() sets the days
    // before the preset, so `custom` is not left without its days at either step.
    preset = next;
    customRange = std::nullopt;
    // A page number of the old range may not exist in the new one.
    resetPages();
    // Answers for the range before must not land on the new one.
    invalidateLoads();
    co_await load(true);
}

QCoro::Task<> ReportsController::setCustomRange(DateRange days)
{
    // The days are stored as given; reportRangeBounds() falls back to today if either of them is
    // invalid.
    customRange = days;
    preset = ReportRangePreset::custom;
    resetPages();
    invalidateLoads();
    co_await load(true);
}

void ReportsController::resetPages()
{
    // Two sets of numbers are reset: m_requested is what the next tab load reads, the others are
    // the pages last shown. Resetting only the latter would make a tab reload fetch the old page
    // again.
    m_requested = RequestedPages{};
    cashierPage = 1;
    valuationPage = 1;
    deadStockPage = 1;
    customerPage = 1;
    supplierPage = 1;
}

QCoro::Task<> ReportsController::setCustomersSegment(bool top)
{
    // Set before the load, because loadCustomersPage() reads it for its query. Only the table is
    // reloaded, as the total debt does not depend on the segment.
    topCustomers = top;
    customerPage = 1;
    co_await guard(
        this, [this] { return loadCustomersPage(1); }, errorTitle());
}

QCoro::Task<> ReportsController::setSuppliersSegment(bool byVolume)
{
    // Stored first for loadSuppliersPage() to read; the total owed stays as loadSuppliersTab()
    // left it.
    suppliersByVolume = byVolume;
    supplierPage = 1;
    co_await guard(
        this, [this] { return loadSuppliersPage(1); }, errorTitle());
}

QCoro::Task<> ReportsController::setInventorySegment(bool deadStock)
{
    // Set before the page load, so an inventory load still under way also finds the new segment
    // when it reaches its table.
    showDeadStock = deadStock;
    if (deadStock) {
        deadStockPage = 1;
        co_await guard(
            this, [this] { return loadDeadStockPage(1); }, errorTitle());
    } else {
        valuationPage = 1;
        co_await guard(
            this, [this] { return loadValuationPage(1); }, errorTitle());
    }
}

QCoro::Task<> ReportsController::setInventorySearch(QString text)
{
    // The search filters the valuation table only, and a page number of the unfiltered list means
    // nothing in the filtered one, so it starts again at page 1.
    inventorySearch = text;
    valuationPage = 1;
    co_await guard(
        this, [this] { return loadValuationPage(1); }, errorTitle());
}

QCoro::Task<> ReportsController::goToCashiersPage(int page)
{
    // The shown page number is not touched here; loadCashiersPage() changes it together with the
    // rows, so the two agree while the fetch runs. The other goTo methods do the same.
    co_await guard(
        this, [this, page] { return loadCashiersPage(page); }, errorTitle());
}

QCoro::Task<> ReportsController::goToValuationPage(int page)
{
    co_await guard(
        this, [this, page] { return loadValuationPage(page); }, errorTitle());
}

QCoro::Task<> ReportsController::goToDeadStockPage(int page)
{
    co_await guard(
        this, [this, page] { return loadDeadStockPage(page); }, errorTitle());
}

QCoro::Task<> ReportsController::goToCustomersPage(int page)
{
    co_await guard(
        this, [this, page] { return loadCustomersPage(page); }, errorTitle());
}

QCoro::Task<> ReportsController::goToSuppliersPage(int page)
{
    co_await guard(
        this, [this, page] { return loadSuppliersPage(page); }, errorTitle());
}

QList<ReportPresetMenuEntry> ReportsController::presetMenu() const
{
    return reportPresetMenu(preset.value());
}

QCoro::Task<> ReportsController::choosePreset(std::optional<ReportRangePreset> chosen)
{
    // An empty choice leaves the range and the loaded data unchanged.
    if (!chosen || m_closed) {
        co_return;
    }
    if (*chosen == ReportRangePreset::custom) {
        co_await pickCustomRange();
    } else {
        co_await setPreset(*chosen);
    }
}

QCoro::Task<> ReportsController::pickCustomRange()
{
    DialogService* dialogs = services().find<DialogService>();
    // Without a dialog service there is no way to ask for days, so the range stays as it is.
    if (!dialogs || m_closed) {
        co_return;
    }
    QPointer<ReportsController> self(this);
    const std::optional<DateRange> chosen
        = co_await dialogs->pickDateRange(customRangeRequest(customRange.value(), now()));
    // The picker can stay open while the screen is closed or the controller destroyed, so
    // existence is tested before m_closed is read. An empty answer keeps the previous range.
    if (!self || m_closed || !chosen) {
        co_return;
    }
    co_await setCustomRange(*chosen);
}

ReportDocument ReportsController::buildDocument() const
{
    // A snapshot of the values as they stand: an export started during a load carries whatever has
    // arrived by then. Search and segment go along so that the document can follow the table on
    // screen.
    ReportDocumentInput input;
    input.tab = tab.value();
    input.rangeLabel = rangeLabel();
    // Assigns both ends of the returned pair in one step. The bounds are worked out at the moment
    // of export, not taken from the last load.
    std::tie(input.from, input.to) = rangeBounds();
    input.now = now();
    input.netRevenue = netRevenue.value();
    input.salesCount = salesCount.value();
    input.categoryRows = categoryRevenue.value().size();
    input.profitTrend = profitTrend.value();
    input.stockSummary = stockSummary.value();
    input.deadStock = showDeadStock.value();
    input.valuationSearch = inventorySearch.value();
    input.expensesByCategory = expensesByCategory.value();
    input.expensesTotal = expensesTotal.value();
    input.topCustomers = topCustomers.value();
    input.customerDebt = customerDebt.value();
    input.suppliersByVolume = suppliersByVolume.value();
    input.owedToSuppliers = owedToSuppliers.value();
    return buildReportDocument(input, m_reports);
}

QCoro::Task<> ReportsController::exportReport(ReportExportFormat format)
{
    // One export at a time: a second request is dropped while the flag is set. The same flag is
    // handed to guard() below.
    if (exporting.value()) {
        co_return;
    }
    ReportDocument document = buildDocument();
    // Copied out first, because the document is moved into the lambda and the print message still
    // needs its title.
    const QString title = document.title;
    const std::optional<std::optional<QString>> result = co_await guard(
        this,
        [exporter = m_exporter, document = std::move(document), format] {
            // runExport() takes the document by value, so its coroutine owns a copy and does not
            // depend on the lambda's lifetime.
            return runExport(exporter, document, format);
        },
        trKey(u"reports.exportErrorTitle"_s), &exporting);
    // The outer optional is empty when guard() has no result to give, the inner one when the user
    // cancelled; neither leads to a success message. From here on only locals are used, so the
    // controller may be gone by now.
    if (!result || !*result) {
        co_return;
    }
    if (format == ReportExportFormat::print) {
        notifySuccess(errorTitle(), trKey(u"reports.sentToPrinter"_s, {{u"title"_s, title}}));
    } else {
        const QString label
            = trKey(format == ReportExportFormat::pdf ? u"reports.formatPdf"_s : u"reports.formatExcel"_s);
        notifySuccess(errorTitle(), trKey(u"reports.exported"_s, {{u"format"_s, label}}));
    }
}

} // namespace zavod
