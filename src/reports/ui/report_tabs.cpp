/*
 * Builds the six report pages and keeps them in step with the `ReportsController`. The layout base
 * stacks cards, an optional chart row and table sections in a scrolling column; the page base adds
 * the controller and a merged refresh. A concrete tab creates its widgets, hands them over with
 * `setSections`, sets up its watches and calls `refresh` once itself. From then on data flow from
 * changed properties through `scheduleRefresh` to `refresh`, while page, search and segment input
 * goes back to the controller as detached tasks.
 */
#include "reports/ui/report_tabs.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/search_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "dashboard/chart_model.h"
#include "products/product_units.h"
#include "reports/ui/report_charts.h"
#include "reports_screen/report_chart_model.h"
#include "reports_screen/reports_controller.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kPurple(0x6A, 0x1B, 0x9A);
const QColor kRed(0xC6, 0x28, 0x28);

// Takes a zero-terminated UTF-16 literal, as no length is passed on.
QString label(const char16_t* key)
{
    return trKey(QString::fromUtf16(key));
}

DataColumn wide(const char16_t* key)
{
    return DataColumn(label(key), ColumnSize::large);
}

DataColumn text(const char16_t* key)
{
    return DataColumn(label(key), ColumnSize::medium);
}

DataColumn number(const char16_t* key)
{
    return DataColumn(label(key), ColumnSize::medium, true);
}

// A paged report list: its empty state, its sideways scroll width and its page requests.
AppDataTable* pagedTable(QList<DataColumn> columns, int minimumWidth, std::function<void(int)> goToPage)
{
    // The table is both sender and context of the connection, so `goToPage` lives and dies with
    // it. The table can still outlive what the callback refers to, which is why the tabs capture a
    // `QPointer`.
    auto* table = new AppDataTable(std::move(columns));
    table->setMinimumTableWidth(minimumWidth);
    QObject::connect(table, &AppDataTable::pageRequested, table, std::move(goToPage));
    return table;
}

QString stockText(double quantity, const QString& unit)
{
    return ltrIsolate(formatGroupedQty(quantity)) + u" "_s + unitLabel(unit);
}

// Works on any list whose elements have a `key`. The order is kept, so key i belongs to value i in
// the lists that the `refresh` methods build from the same points.
QStringList keysOf(const auto& points)
{
    QStringList keys;
    keys.reserve(points.size());
    for (const auto& p : points) {
        keys.append(p.key);
    }
    return keys;
}

} // namespace

// Sets up the column with the card grid on top. The scroll panel sits in a frame layout without
// margins, and the sections are appended later by `setSections`.
ReportTabLayout::ReportTabLayout(ReportTab tab, QWidget* parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_cards(new KpiCardGrid)
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(
        report_layout::kGap, report_layout::kGap, report_layout::kGap, report_layout::kGap);
    m_column->setSpacing(report_layout::kGap);
    m_column->addWidget(m_cards);
    m_scroll = new ScrollPanel(content);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scroll);
}

// Meant to be called once, from a tab's constructor: it appends to the column and ends it with a
// stretch, so sections from a second call would land below that stretch and `m_row` would lose
// sight of the first row.
void ReportTabLayout::setSections(
    CardBuilder cards, const QList<ReportPanelRow::Panel>& charts, const QList<ReportSectionPanel*>& tables)
{
    m_cardBuilder = std::move(cards);
    // Tabs without charts, such as customers and suppliers, pass an empty list. No row is made for
    // them, and `resizeEvent` skips it.
    if (!charts.isEmpty()) {
        m_row = new ReportPanelRow(charts);
        m_row->setWide(m_wide);
        m_column->addWidget(m_row);
    }
    m_tables = tables;
    for (ReportSectionPanel* table : tables) {
        // The height is computed from the tab and not from the rows, so the column's length does
        // not jump when data arrive.
        table->setFixedHeight(report_layout::tableSectionHeight(m_tab));
        m_column->addWidget(table);
    }
    m_column->addStretch(1);
    rebuildCards();
}

void ReportTabLayout::rebuildCards()
{
    if (m_cardBuilder) {
        m_cards->setCards(m_cardBuilder());
    }
}

void ReportTabLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mode is stored even when there is no chart row yet, so that `setSections` can pass it on
    // to one made later.
    m_wide = report_layout::isWide(event->size().width());
    if (m_row) {
        m_row->setWide(m_wide);
    }
}

ReportTabPage::ReportTabPage(ReportsController& controller, ReportTab tab, QWidget* parent)
    : ReportTabLayout(tab, parent)
    , m_controller(&controller)
{
}

ReportTabPage::~ReportTabPage() = default;

// Turns a burst of changes into one rebuild: the first call queues it and sets the flag, later
// calls return until the event loop has run it. Five properties set in a row, without a return to
// the event loop, give one `refresh` that reads the five new values.
void ReportTabPage::scheduleRefresh()
{
    // A load sets several values one after another: the page is rebuilt once, after the last.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    // Queued with the page as context, so Qt drops the call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild: a change during `refresh` then queues another one
            // instead of being swallowed.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

TopProductsTable::TopProductsTable(QWidget* parent)
    : ReportPlainTable({wide(u"reports.colProduct"), number(u"reports.colQty"), number(u"reports.colRevenue"),
                           number(u"reports.colProfit")},
        trKey(u"reports.noSalesInRange"_s), 480, parent)
{
}

void TopProductsTable::setProducts(const QList<TopProductRow>& rows)
{
    QList<DataRow> out;
    for (const TopProductRow& row : rows) {
        out.append({DataCell(row.name), reportNumberCell(formatGroupedQty(row.quantity)),
            reportNumberCell(formatMoney(row.revenue)), reportNumberCell(formatMoney(row.profit))});
    }
    setRows(std::move(out));
}

MovementsByTypeTable::MovementsByTypeTable(QWidget* parent)
    : ReportPlainTable({wide(u"reports.colType"), number(u"reports.colMovements"), number(u"reports.colIn"),
                           number(u"reports.colOut"), number(u"reports.colNet")},
        trKey(u"reports.noStockMovementsInRange"_s), 520, parent)
{
}

void MovementsByTypeTable::setMovements(const QList<MovementTypeRow>& rows)
{
    QList<DataRow> out;
    for (const MovementTypeRow& row : rows) {
        // 12 in and 15 out give -3 in red; a net of zero counts as green.
        const double net = row.qtyIn - row.qtyOut;
        out.append({DataCell(movementTypeText(row.type)), reportNumberCell(formatCount(row.count)),
            reportNumberCell(formatGroupedQty(row.qtyIn)), reportNumberCell(formatGroupedQty(row.qtyOut)),
            reportNumberCell(formatGroupedQty(net), net < 0 ? ReportAccent::red : ReportAccent::green)});
    }
    setRows(std::move(out));
}

SalesReportTab::SalesReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::sales, parent)
    , m_trend(new ReportLineChart)
    , m_categories(new CategoryShareList)
    , m_top(new TopProductsTable)
{
    // The table's callback could fire after the controller is gone, so it holds a guarded pointer
    // that turns null by itself and is tested before the call.
    QPointer<ReportsController> c(&controller);
    m_cashiers = pagedTable({wide(u"reports.colCashier"), number(u"reports.colSales"),
                                number(u"reports.colRevenue"), number(u"reports.colProfit")},
        480, [c](int page) {
            if (c) {
                // Nothing waits for the task here. What it changes shows up through the watched
                // cashier properties, which bring on the next `refresh`.
                runDetached(u"ReportsController.goToCashiersPage"_s, c->goToCashiersPage(page));
            }
        });
    m_cashiers->setEmptyState(trKey(u"reports.noCashierSalesInRange"_s));
    const QColor primary = activeTheme().scheme.primary;
    // The legend's colours are fixed at construction and must match those given to `setSeries` in
    // `refresh`: primary for revenue, green for profit.
    auto* trendPanel = new ReportSectionPanel(trKey(u"reports.salesTrend"_s),
        trKey(u"reports.salesTrendSubtitle"_s), m_trend, true,
        chartLegend({{primary, trKey(u"reports.revenue"_s)}, {kGreen, trKey(u"reports.profit"_s)}}));
    auto* categoryPanel
        = new ReportSectionPanel(trKey(u"reports.revenueByCategory"_s), {}, m_categories, true);
    setSections(
        [this] {
            // Called on each `rebuildCards`, so it reads the controller's values anew rather than
            // keeping those of construction. The empty list is spelled with its type because a
            // bare {} cannot stand in a conditional expression.
            return m_controller ? salesCards(m_controller->netRevenue.value(),
                       m_controller->salesCount.value(), m_controller->categoryRevenue.value().size())
                                : QList<ReportCardSpec>();
        },
        {{trendPanel, 3}, {categoryPanel, 2}},
        {new ReportSectionPanel(
             trKey(u"reports.topProducts"_s), trKey(u"reports.topProductsSubtitle"_s), m_top, false),
            new ReportSectionPanel(trKey(u"reports.salesByCashier"_s), {}, m_cashiers, false)});
    // Lists everything `refresh` and the card builder read; a new property used there has to be
    // added here too, or its changes do not bring on a rebuild.
    m_watches = onAnyChange({&controller.salesSeries, &controller.categoryRevenue, &controller.topProducts,
                                &controller.netRevenue, &controller.salesCount, &controller.cashierRows,
                                &controller.cashierTotal, &controller.cashierPage},
        [this] { scheduleRefresh(); });
    // The loading state goes straight to the table and stays out of the list above, so a load
    // starting or ending does not rebuild the page by itself.
    m_watches.push_back(m_cashiers->followLoading(controller.loading));
    refresh();
}

void SalesReportTab::refresh()
{
    // Without a controller the page returns here and keeps its last contents, cards included.
    if (!m_controller) {
        return;
    }
    ReportsController& c = *m_controller;
    rebuildCards();
    const QList<SalesBucket> series = c.salesSeries.value();
    QList<qint64> revenue;
    QList<qint64> profit;
    for (const SalesBucket& b : series) {
        revenue.append(b.revenue);
        profit.append(b.profit);
    }
    // Revenue goes first and so gets the tinted area under its line; profit has none. The theme's
    // primary is read again here, so a refresh after a theme change picks up the new colour.
    m_trend->setSeries(keysOf(series),
        {{trKey(u"reports.revenue"_s), activeTheme().scheme.primary, revenue},
            {trKey(u"reports.profit"_s), kGreen, profit}});
    m_categories->setItems(categoryShareItems(c.categoryRevenue.value()));
    m_top->setProducts(c.topProducts.value());
    m_cashiers->setItems(c.cashierRows.value(), [](const CashierSalesRow& row) {
        return DataRow{DataCell(cashierDisplayName(row.name)), reportNumberCell(formatCount(row.count)),
            reportNumberCell(formatMoney(row.revenue)), reportNumberCell(formatMoney(row.profit))};
    });
    // The rows above are a single page, so the table is told the page and the overall count
    // separately.
    m_cashiers->setPage(c.cashierPage.value(), c.cashierTotal.value());
}

ProfitReportTab::ProfitReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::profit, parent)
    , m_trend(new ReportLineChart)
    , m_periods(new ReportPlainTable(
          {text(u"reports.colPeriod"), number(u"reports.colRevenue"), number(u"reports.colCogs"),
              number(u"reports.colGross"), number(u"reports.colExpenses"), number(u"reports.colNet")},
          trKey(u"reports.noDataThisRange"_s), 640))
{
    const QColor primary = activeTheme().scheme.primary;
    auto* trendPanel = new ReportSectionPanel(trKey(u"reports.profitTrend"_s),
        trKey(u"reports.profitTrendSubtitle"_s), m_trend, true,
        chartLegend({{primary, trKey(u"reports.revenue"_s)}, {kGreen, trKey(u"reports.gross"_s)},
            {kPurple, trKey(u"reports.net"_s)}}));
    setSections(
        [this] {
            if (!m_controller) {
                return QList<ReportCardSpec>();
            }
            // The braces fill the sums by position: revenue, cost of goods, expenses, in the same
            // order as in `refresh`. A swap could compile and give wrong profits.
            return profitCards({m_controller->profitRevenue.value(), m_controller->profitCostOfGoods.value(),
                m_controller->profitExpenses.value()});
        },
        {{trendPanel, 1}},
        {new ReportSectionPanel(trKey(u"reports.profitByPeriod"_s), {}, m_periods, false)});
    m_watches = onAnyChange({&controller.profitTrend, &controller.profitRevenue,
                                &controller.profitCostOfGoods, &controller.profitExpenses},
        [this] { scheduleRefresh(); });
    refresh();
}

void ProfitReportTab::refresh()
{
    if (!m_controller) {
        return;
    }
    rebuildCards();
    const QList<ProfitTrendPoint> points = m_controller->profitTrend.value();
    QList<qint64> revenue;
    QList<qint64> gross;
    QList<qint64> net;
    QList<DataRow> rows;
    // One pass fills the three chart lines and the table rows, so chart and table show the same
    // figures. Gross and net are not read from the points; they are worked out from the three sums
    // of each point.
    for (const ProfitTrendPoint& p : points) {
        const ProfitSums sums{p.revenue, p.costOfGoods, p.expenses};
        revenue.append(sums.revenue);
        gross.append(sums.gross());
        net.append(sums.net());
        rows.append({DataCell(periodLabel(p.key)), reportNumberCell(formatMoney(sums.revenue)),
            reportNumberCell(formatMoney(sums.costOfGoods)), reportNumberCell(formatMoney(sums.gross())),
            reportNumberCell(formatMoney(sums.expenses)),
            reportNumberCell(formatMoney(sums.net()), netCellAccent(sums.net()), true)});
    }
    // The order and colours repeat those of the legend in the constructor; change both together.
    m_trend->setSeries(keysOf(points),
        {{trKey(u"reports.revenue"_s), activeTheme().scheme.primary, revenue},
            {trKey(u"reports.gross"_s), kGreen, gross}, {trKey(u"reports.net"_s), kPurple, net}});
    m_periods->setRows(std::move(rows));
}

ExpensesReportTab::ExpensesReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::expenses, parent)
    , m_trend(new ReportBarChart(kRed))
    , m_categories(new CategoryShareList)
    , m_table(new ReportPlainTable({wide(u"reports.colCategory"), number(u"reports.colEntries"),
                                       number(u"reports.colTotal"), number(u"reports.colShare")},
          trKey(u"reports.noExpensesInRange"_s), 480))
{
    setSections(
        [this] {
            return m_controller
                ? expensesCards(m_controller->expensesTotal.value(), m_controller->expensesByCategory.value())
                : QList<ReportCardSpec>();
        },
        {{new ReportSectionPanel(trKey(u"reports.expenseTrend"_s), {}, m_trend, true), 3},
            {new ReportSectionPanel(trKey(u"reports.byCategory"_s), {}, m_categories, true), 2}},
        {new ReportSectionPanel(trKey(u"reports.expensesByCategory"_s), {}, m_table, false)});
    m_watches
        = onAnyChange({&controller.expensesByCategory, &controller.expenseTrend, &controller.expensesTotal},
            [this] { scheduleRefresh(); });
    refresh();
}

void ExpensesReportTab::refresh()
{
    if (!m_controller) {
        return;
    }
    rebuildCards();
    const QList<ExpenseTrendPoint> trend = m_controller->expenseTrend.value();
    QList<qint64> totals;
    for (const ExpenseTrendPoint& p : trend) {
        totals.append(p.total);
    }
    m_trend->setValues(keysOf(trend), totals);
    const QList<ExpenseByCategoryRow> rows = m_controller->expensesByCategory.value();
    // The same rows feed the share list and the table below, but the list stops after its first
    // eight while the table shows them all.
    m_categories->setItems(categoryShareItems(rows));
    // Shares are taken of the controller's overall total and not of a sum of these rows. The cards
    // are built from the same total, so both rest on one figure.
    const qint64 total = m_controller->expensesTotal.value();
    QList<DataRow> out;
    for (const ExpenseByCategoryRow& row : rows) {
        out.append({DataCell(categoryDisplayName(row.categoryName)), reportNumberCell(formatCount(row.count)),
            reportNumberCell(formatMoney(row.total)), reportNumberCell(reportShareText(row.total, total))});
    }
    m_table->setRows(std::move(out));
}

InventoryReportTab::InventoryReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::inventory, parent)
    , m_movements(new MovementsByTypeTable)
{
    QPointer<ReportsController> c(&controller);
    m_valuation
        = pagedTable({wide(u"reports.colProduct"), text(u"reports.colCategory"), number(u"reports.colStock"),
                         number(u"reports.colCostValue"), number(u"reports.colRetailValue")},
            680, [c](int page) {
                if (c) {
                    runDetached(u"ReportsController.goToValuationPage"_s, c->goToValuationPage(page));
                }
            });
    // The search box starts with the controller's current term, so a page built again does not
    // show an empty box over a search still in force.
    m_valuation->enableSearch(trKey(u"reports.searchProductsHint"_s), controller.inventorySearch.value());
    m_valuation->setEmptyState(trKey(u"reports.noProductsFound"_s));
    // The page does not filter rows itself: typed text goes to the controller, and whatever rows
    // it then holds arrive through the watches.
    connect(m_valuation, &AppDataTable::searchChanged, this, [c](const QString& typed) {
        if (c) {
            runDetached(u"ReportsController.setInventorySearch"_s, c->setInventorySearch(typed));
        }
    });
    m_deadStock = pagedTable({wide(u"reports.colProduct"), number(u"reports.colStock"),
                                 number(u"reports.colCostValue"), text(u"reports.colLastSold")},
        560, [c](int page) {
            if (c) {
                runDetached(u"ReportsController.goToDeadStockPage"_s, c->goToDeadStockPage(page));
            }
        });
    m_deadStock->setEmptyState(trKey(u"reports.noDeadStock"_s), trKey(u"reports.noDeadStockMessage"_s));
    m_segment = reportSegmentSwitch(trKey(u"reports.segValuation"_s), trKey(u"reports.segDeadStock"_s),
        controller.showDeadStock.value(), [c](bool deadStock) {
            // `refresh` sets the switch from this same property. Should that call the handler, the
            // values are already equal and no second load starts, which breaks the loop.
            if (c && deadStock != c->showDeadStock.value()) {
                runDetached(u"ReportsController.setInventorySegment"_s, c->setInventorySegment(deadStock));
            }
        });
    // Both tables live in one section under a common switch, and `refresh` shows one at a time.
    auto* lists = new QWidget;
    auto* stack = new QVBoxLayout(lists);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_valuation);
    stack->addWidget(m_deadStock);
    // Title and subtitle depend on the segment, so they start empty and `refresh` sets them.
    m_section = new ReportSectionPanel({}, {}, lists, false, m_segment);
    setSections(
        [this] {
            return m_controller ? inventoryCards(m_controller->stockSummary.value())
                                : QList<ReportCardSpec>();
        },
        {{new ReportSectionPanel(trKey(u"reports.stockMovementsByType"_s),
              trKey(u"reports.stockMovementsSubtitle"_s), m_movements, false),
            1}},
        {m_section});
    // `inventorySearch` is left out because `refresh` does not read it; the search box already
    // holds the typed text.
    m_watches
        = onAnyChange({&controller.stockSummary, &controller.movementsByType, &controller.valuationRows,
                          &controller.valuationTotal, &controller.valuationPage, &controller.deadStockRows,
                          &controller.deadStockTotal, &controller.deadStockPage, &controller.showDeadStock},
            [this] { scheduleRefresh(); });
    m_watches.push_back(m_valuation->followLoading(controller.loading));
    m_watches.push_back(m_deadStock->followLoading(controller.loading));
    refresh();
}

void InventoryReportTab::refresh()
{
    if (!m_controller) {
        return;
    }
    ReportsController& c = *m_controller;
    rebuildCards();
    m_movements->setMovements(c.movementsByType.value());
    // One flag decides the switch, the texts and which table shows, so they cannot drift apart.
    const bool dead = c.showDeadStock.value();
    m_segment->setCurrentIndex(dead ? 1 : 0);
    m_section->setTitle(trKey(dead ? u"reports.deadStock"_s : u"reports.inventoryValuation"_s));
    m_section->setSubtitle(
        trKey(dead ? u"reports.deadStockSubtitle"_s : u"reports.inventoryValuationSubtitle"_s));
    m_valuation->setVisible(!dead);
    m_deadStock->setVisible(dead);
    // Both tables are filled whichever is visible, so the hidden one already has the controller's
    // current rows when the segment changes.
    m_valuation->setItems(c.valuationRows.value(), [](const StockValuationRow& row) {
        // Cost and retail value are worked out here from the price and the stock, whereas a
        // dead-stock row brings its cost value ready-made.
        return DataRow{DataCell(joinVariantName(row.productName, row.variantName)),
            DataCell(categoryDisplayName(row.categoryName)), DataCell(stockText(row.stockQty, row.unit)),
            reportNumberCell(formatMoney(stockValue(row.costPrice, row.stockQty))),
            reportNumberCell(formatMoney(stockValue(row.salePrice, row.stockQty)))};
    });
    m_valuation->setPage(c.valuationPage.value(), c.valuationTotal.value());
    m_deadStock->setItems(c.deadStockRows.value(), [](const DeadStockRow& row) {
        // An item with no known sale has an empty `lastSold` and gets the never-sold text.
        // Otherwise the instant is turned into local time first, so a sale shortly after midnight
        // is shown under the local date.
        return DataRow{DataCell(joinVariantName(row.productName, row.variantName)),
            DataCell(stockText(row.stockQty, row.unit)), reportNumberCell(formatMoney(row.costValue)),
            DataCell(row.lastSold ? formatDate(row.lastSold->toLocalTime()) : trKey(u"reports.neverSold"_s))};
    });
    m_deadStock->setPage(c.deadStockPage.value(), c.deadStockTotal.value());
}

CustomersReportTab::CustomersReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::customers, parent)
{
    QPointer<ReportsController> c(&controller);
    // One table serves debtors and top customers: the columns stay, while the rows, the titles and
    // the empty text change with the segment.
    m_table
        = pagedTable({wide(u"reports.colCustomer"), text(u"reports.colPhone"), number(u"reports.colBalance"),
                         number(u"reports.colCreditLimit"), number(u"reports.colPurchases")},
            720, [c](int page) {
                if (c) {
                    runDetached(u"ReportsController.goToCustomersPage"_s, c->goToCustomersPage(page));
                }
            });
    m_segment = reportSegmentSwitch(trKey(u"reports.segDebtors"_s), trKey(u"reports.segTop"_s),
        controller.topCustomers.value(), [c](bool top) {
            // The same guard as on the inventory page: picking the segment already in force loads
            // nothing.
            if (c && top != c->topCustomers.value()) {
                runDetached(u"ReportsController.setCustomersSegment"_s, c->setCustomersSegment(top));
            }
        });
    m_section = new ReportSectionPanel({}, {}, m_table, false, m_segment);
    setSections(
        [this] {
            return m_controller
                ? customersCards(m_controller->customerDebt.value(), m_controller->customerTotal.value())
                : QList<ReportCardSpec>();
        },
        {}, {m_section});
    m_watches = onAnyChange({&controller.customerRows, &controller.customerTotal, &controller.customerPage,
                                &controller.topCustomers, &controller.customerDebt},
        [this] { scheduleRefresh(); });
    m_watches.push_back(m_table->followLoading(controller.loading));
    refresh();
}

void CustomersReportTab::refresh()
{
    if (!m_controller) {
        return;
    }
    ReportsController& c = *m_controller;
    rebuildCards();
    const bool top = c.topCustomers.value();
    m_segment->setCurrentIndex(top ? 1 : 0);
    m_section->setTitle(trKey(top ? u"reports.topCustomers"_s : u"reports.customerDebtors"_s));
    m_section->setSubtitle(
        trKey(top ? u"reports.topCustomersSubtitle"_s : u"reports.customerDebtorsSubtitle"_s));
    // Set on each refresh and not once in the constructor, because an empty list means something
    // else in each segment: nobody bought in the range, or nobody owes.
    m_table->setEmptyState(
        trKey(top ? u"reports.noCustomerPurchasesInRange"_s : u"reports.noCustomersOweMoney"_s));
    m_table->setItems(c.customerRows.value(), [](const CustomerReportRow& row) {
        // A balance of 1 or more counts as owed and is picked out: 250 shows in red, while 0 or
        // -40 gets no accent.
        const bool owes = row.creditBalance >= 1;
        return DataRow{DataCell(row.name), DataCell(phoneText(row.phone)),
            reportNumberCell(
                formatMoney(row.creditBalance), owes ? ReportAccent::red : ReportAccent::none, owes),
            reportNumberCell(formatMoney(row.creditLimit)),
            reportNumberCell(purchasesText(row.purchaseTotal, row.purchaseCount))};
    });
    m_table->setPage(c.customerPage.value(), c.customerTotal.value());
}

SuppliersReportTab::SuppliersReportTab(ReportsController& controller, QWidget* parent)
    : ReportTabPage(controller, ReportTab::suppliers, parent)
{
    QPointer<ReportsController> c(&controller);
    // Built like the customers page, with balances and purchase volume as the two segments of one
    // table.
    m_table = pagedTable({wide(u"reports.colSupplier"), text(u"reports.colPhone"),
                             number(u"reports.colBalanceOwed"), number(u"reports.colPurchases")},
        620, [c](int page) {
            if (c) {
                runDetached(u"ReportsController.goToSuppliersPage"_s, c->goToSuppliersPage(page));
            }
        });
    m_segment = reportSegmentSwitch(trKey(u"reports.segBalances"_s), trKey(u"reports.segVolume"_s),
        controller.suppliersByVolume.value(), [c](bool byVolume) {
            if (c && byVolume != c->suppliersByVolume.value()) {
                runDetached(u"ReportsController.setSuppliersSegment"_s, c->setSuppliersSegment(byVolume));
            }
        });
    m_section = new ReportSectionPanel({}, {}, m_table, false, m_segment);
    setSections(
        [this] {
            return m_controller
                ? suppliersCards(m_controller->owedToSuppliers.value(), m_controller->supplierTotal.value())
                : QList<ReportCardSpec>();
        },
        {}, {m_section});
    m_watches = onAnyChange({&controller.supplierRows, &controller.supplierTotal, &controller.supplierPage,
                                &controller.suppliersByVolume, &controller.owedToSuppliers},
        [this] { scheduleRefresh(); });
    m_watches.push_back(m_table->followLoading(controller.loading));
    refresh();
}

void SuppliersReportTab::refresh()
{
    if (!m_controller) {
        return;
    }
    ReportsController& c = *m_controller;
    rebuildCards();
    // Read once and used for the switch, both titles and the empty text, so they describe the same
    // segment.
    const bool byVolume = c.suppliersByVolume.value();
    m_segment->setCurrentIndex(byVolume ? 1 : 0);
    m_section->setTitle(
        trKey(byVolume ? u"reports.supplierPurchaseVolume"_s : u"reports.supplierBalances"_s));
    m_section->setSubtitle(trKey(
        byVolume ? u"reports.supplierPurchaseVolumeSubtitle"_s : u"reports.supplierBalancesSubtitle"_s));
    m_table->setEmptyState(
        trKey(byVolume ? u"reports.noPurchasesInRange"_s : u"reports.noOutstandingSupplierBalances"_s));
    m_table->setItems(c.supplierRows.value(), [](const SupplierReportRow& row) {
        // The same threshold as for customers, but in orange: here the balance is owed to the
        // supplier, and a zero or negative one gets no accent.
        const bool owed = row.balance >= 1;
        return DataRow{DataCell(row.name), DataCell(phoneText(row.phone)),
            reportNumberCell(
                formatMoney(row.balance), owed ? ReportAccent::orange : ReportAccent::none, owed),
            reportNumberCell(purchasesText(row.purchaseTotal, row.purchaseCount))};
    });
    m_table->setPage(c.supplierPage.value(), c.supplierTotal.value());
}

} // namespace zavod
