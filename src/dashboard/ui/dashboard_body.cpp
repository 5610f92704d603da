/*
 * Lays out the dashboard in one column and keeps each piece in step with the controller. The
 * constructor creates the lasting cards once and ties groups of controller properties to Piece
 * bits. A change sets its bits in m_dirty and starts a zero-interval timer; rebuild then calls the
 * build method of each marked piece, which reads the current values afresh. Most of these methods
 * replace a card's body, while the charts are kept alive so that they can animate between values.
 * Guarded pointers follow the widgets that such a replacement may delete.
 */
#include "dashboard/ui/dashboard_body.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/dashboard_expiry.h"
#include "dashboard/dashboard_layout.h"
#include "dashboard/payment_shares.h"
#include "dashboard/ui/daily_sales_line_chart.h"
#include "dashboard/ui/dashboard_card.h"
#include "dashboard/ui/dashboard_card_pair.h"
#include "dashboard/ui/dashboard_expiry_card.h"
#include "dashboard/ui/dashboard_kpi_card.h"
#include "dashboard/ui/dashboard_kpi_grid.h"
#include "dashboard/ui/dashboard_top_products_table.h"
#include "dashboard/ui/low_stock_row.h"
#include "dashboard/ui/monthly_sales_bar_chart.h"
#include "dashboard/ui/payments_doughnut.h"
#include "data/business_mode_service.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kGap = 16;
constexpr int kLowStockHeight = 300;
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kPurple(0x6A, 0x1B, 0x9A);

// Opens `path` unless it is the screen shown.
std::function<void()> opener(bool allowed, const QString& path)
{
    // The permission is settled when the handler is made, so the pieces watch the permission
    // properties and are built again when one changes. An empty function, not one that does
    // nothing, lets the receiver see that there is no action.
    if (!allowed) {
        return {};
    }
    return [path] {
        // The router is looked up at each press, so none needs to exist when the widget is built.
        Router* router = services().find<Router>();
        if (router && router->currentPath() != path) {
            router->go(path);
        }
    };
}

// A round marker of a chart line's colour beside its name.
QWidget* legendEntry(const QColor& color, const QString& text)
{
    auto* entry = new QWidget;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* dot = new QLabel;
    dot->setFixedSize(10, 10);
    // The radius is half the 10 pixel side, which turns the square label into a circle.
    dot->setStyleSheet(u"background-color: %1; border-radius: 5px;"_s.arg(cssColor(color)));
    auto* label = new QLabel(text);
    setStyleRole(label, u"muted"_s);
    row->addWidget(dot);
    row->addWidget(label);
    return entry;
}

QWidget* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // The colour is written into the style sheet as text, so a divider keeps the theme it was
    // created under.
    line->setStyleSheet(
        u"background-color: %1; border: none;"_s.arg(cssColor(activeTheme().scheme.outlineVariant)));
    return line;
}

} // namespace

// Builds the fixed frame of cards first, then the watches, then fills everything with a direct
// rebuild. The order matters: the build methods use the cards, and the watches must be in place
// for later changes to be seen.
DashboardBody::DashboardBody(DashboardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_column(new QVBoxLayout(this))
    , m_kpis(new DashboardKpiGrid)
{
    setObjectName(u"dashboardBody"_s);
    m_column->setContentsMargins(kGap, kGap, kGap, kGap);
    m_column->setSpacing(kGap);

    auto* legend = new QWidget;
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(12);
    legendRow->addWidget(legendEntry(activeTheme().scheme.primary, trKey(u"dashboard.daily.legendSales"_s)));
    legendRow->addWidget(legendEntry(kGreen, trKey(u"dashboard.daily.legendProfit"_s)));
    m_daily = new DashboardCard(
        trKey(u"dashboard.daily.title"_s), trKey(u"dashboard.daily.subtitle"_s), nullptr, legend);
    m_monthly
        = new DashboardCard(trKey(u"dashboard.monthly.title"_s), trKey(u"dashboard.monthly.subtitle"_s));
    m_payments = new DashboardCard(trKey(u"dashboard.payments.title"_s), controller.rangeLabel());
    m_top = new DashboardCard(trKey(u"dashboard.top.title"_s), controller.rangeLabel());
    m_charts = new DashboardCardPair(m_daily, m_monthly);
    m_mix = new DashboardCardPair(m_payments, m_top);
    auto* viewAll = new AppButton(trKey(u"dashboard.lowStock.viewAll"_s), AppButtonVariant::text);
    viewAll->setObjectName(u"lowStockViewAll"_s);
    viewAll->setGlyph(IconGlyph::chevronRight);
    viewAll->setGlyphMirroredInRtl(true);
    // This handler is made without a permission check; buildLowStock hides the button from users
    // who may not manage products.
    viewAll->setOnPressed(opener(true, u"/products"_s));
    m_lowStock = new DashboardCard(trKey(u"dashboard.lowStock.title"_s), QString(), nullptr, viewAll);
    m_lowStock->setFixedHeight(kLowStockHeight);

    m_column->addWidget(m_kpis);
    m_column->addWidget(m_charts);
    m_column->addWidget(m_mix);
    m_column->addWidget(m_lowStock);
    m_column->addStretch(1);

    m_rebuild.setSingleShot(true);
    // An interval of zero fires once control is back in the event loop, so several properties
    // changed in one go lead to a single rebuild.
    m_rebuild.setInterval(0);
    connect(&m_rebuild, &QTimer::timeout, this, &DashboardBody::rebuild);
    // The notifiers are kept in m_watches because a property notifier stops reporting once it is
    // destroyed.
    const auto watch = [this](std::initializer_list<QUntypedBindable> properties, unsigned pieces) {
        std::vector<QPropertyNotifier> added = onAnyChange(properties, [this, pieces] { schedule(pieces); });
        for (QPropertyNotifier& notifier : added) {
            m_watches.push_back(std::move(notifier));
        }
    };
    // A property may stand in several groups and then marks several pieces. A new range, for
    // example, marks kpis, payments and top, that is 1 | 4 | 8 = 13, since all three show the
    // range label.
    watch({&controller.rangeRevenue, &controller.rangeSalesCount, &controller.monthSales,
              &controller.rangeProfit, &controller.rangeExpenses, &controller.summary,
              &controller.activeStockItems, &controller.topProducts, &controller.range,
              &controller.customRange, &controller.canViewSalesHistory, &controller.canViewReports,
              &controller.canManageExpenses, &controller.canManageProducts},
        kpis);
    watch({&controller.dailySeries, &controller.monthlySeries}, charts);
    watch({&controller.payments, &controller.range, &controller.customRange}, payments);
    watch(
        {&controller.topProducts, &controller.range, &controller.customRange, &controller.canManageProducts},
        top);
    watch({&controller.lowStockRows, &controller.lowStockTotal, &controller.lowStockPage,
              &controller.canManageProducts},
        lowStock);
    // Without this service nothing marks the expiry piece again, and the card stays as the first
    // rebuild placed it.
    if (BusinessModeService* mode = services().find<BusinessModeService>()) {
        m_modeWatch = mode->mode.addNotifier([this] { schedule(expiry); });
    }
    // The first fill runs at once and not through the timer, so the board is complete when the
    // constructor returns.
    m_dirty = all;
    rebuild();
}

// Ends the notifications before any member is destroyed, as their callbacks write m_dirty and
// start the timer of this object.
DashboardBody::~DashboardBody()
{
    m_modeWatch.reset();
    m_watches.clear();
}

DashboardExpiryCard* DashboardBody::expiryCard() const
{
    return m_expiryCard.data();
}

// Becomes null by itself when buildLowStock replaces the body that owns the pager.
PaginationBar* DashboardBody::lowStockPager() const
{
    return m_pager.data();
}

// Null while the daily card shows its empty state, because setBody deleted the chart or none was
// made yet.
DailySalesLineChart* DashboardBody::dailyChart() const
{
    return m_dailyChart.data();
}

MonthlySalesBarChart* DashboardBody::monthlyChart() const
{
    return m_monthlyChart.data();
}

bool DashboardBody::isWide() const
{
    return m_charts->isWide();
}

// Adds to the marks already waiting, so no earlier change is lost. Restarting a running timer
// still gives one rebuild: kpis followed by top leaves 1 | 8 = 9, and both are built together.
void DashboardBody::schedule(unsigned pieces)
{
    m_dirty |= pieces;
    m_rebuild.start();
}

// Can be called directly or by the timer. Stopping the timer first keeps a direct call from being
// followed by a second, empty run.
void DashboardBody::rebuild()
{
    m_rebuild.stop();
    // The controller is held by a guarded pointer and may be gone by the time the timer fires.
    if (!m_controller) {
        return;
    }
    // The marks are taken and cleared before building, so a change raised during a build is
    // scheduled anew and not wiped at the end.
    const unsigned dirty = m_dirty;
    m_dirty = 0;
    if (dirty & kpis) {
        buildKpis();
    }
    if (dirty & expiry) {
        placeExpiryCard();
    }
    if (dirty & charts) {
        buildCharts();
    }
    if (dirty & payments) {
        buildPayments();
    }
    if (dirty & top) {
        buildTop();
    }
    if (dirty & lowStock) {
        buildLowStock();
    }
}

void DashboardBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cards have the width left between the two side margins, so that is what decides the
    // layout: a body 1012 pixels wide passes 1012 - 32 = 980. Both pairs get the same answer and
    // therefore switch together.
    const bool wide = isWideDashboard(event->size().width() - 2 * kGap);
    m_charts->setWide(wide);
    m_mix->setWide(wide);
}

// Makes a new set of cards on each call, in display order, and hands it to the grid in one step.
// Values, colours and press handlers are fixed at creation, which is why the kpis group also
// watches the permissions.
void DashboardBody::buildKpis()
{
    const DashboardController& c = *m_controller;
    const AppTheme& theme = activeTheme();
    const QString range = c.rangeLabel();
    const std::optional<DashboardSummary> summary = c.summary.value();
    // A summary that has not arrived yet counts as zero low-stock items, so the card shows 0 in
    // green until then.
    const qint64 lowStock = summary ? summary->lowStockCount : 0;
    const std::optional<TopProductRow> best = c.topProduct();
    // The month named under the monthly sales follows the local calendar day, which can differ
    // from the UTC one around midnight.
    const QDate today = Clock::current().now().toLocalTime().date();

    QList<DashboardKpiCard*> cards;
    cards << new DashboardKpiCard(
        {trKey(u"dashboard.kpi.sales"_s), formatMoney(c.rangeRevenue.value()), IconGlyph::pointOfSale, {},
            trPlural(u"dashboard.kpi.salesSubtitle"_s, c.rangeSalesCount.value(), {{u"range"_s, range}},
                formatInteger(c.rangeSalesCount.value())),
            opener(c.canViewSalesHistory.value(), u"/sales-history"_s), false});
    cards << new DashboardKpiCard({trKey(u"dashboard.kpi.salesThisMonth"_s),
        formatMoney(c.monthSales.value()), IconGlyph::calendar, {},
        localizedDateFormat(u"MMMM yyyy"_s, today), opener(c.canViewReports.value(), u"/reports"_s), false});
    // Only a loss takes the error colour; a profit of exactly zero stays green.
    cards << new DashboardKpiCard({trKey(u"dashboard.kpi.profit"_s), formatMoney(c.rangeProfit.value()),
        IconGlyph::chart, c.rangeProfit.value() < 0 ? theme.scheme.error : kGreen, range,
        opener(c.canViewReports.value(), u"/reports"_s), false});
    cards << new DashboardKpiCard({trKey(u"dashboard.kpi.expenses"_s), formatMoney(c.rangeExpenses.value()),
        IconGlyph::wallet, kOrange, range, opener(c.canManageExpenses.value(), u"/expenses"_s), false});
    cards << new DashboardKpiCard({trKey(u"dashboard.kpi.lowStock"_s), formatInteger(lowStock),
        IconGlyph::warning, lowStock < 1 ? kGreen : theme.scheme.error,
        trKey(u"dashboard.kpi.lowStockSubtitle"_s, {{u"count"_s, formatInteger(c.activeStockItems.value())}}),
        opener(c.canManageProducts.value(), u"/products"_s), false});
    QString bestSubtitle;
    if (best) {
        QString revenue = formatMoney(best->revenue);
        // Non-breaking spaces keep the amount and its currency sign from being split when the
        // subtitle wraps.
        revenue.replace(u' ', QChar(0x00A0));
        bestSubtitle = trKey(u"dashboard.kpi.topProductSubtitle"_s,
            {{u"revenue"_s, revenue}, {u"qty"_s, formatGroupedQty(best->quantity)}});
    } else {
        bestSubtitle = trKey(u"dashboard.kpi.topProductNoSales"_s, {{u"range"_s, range}});
    }
    cards << new DashboardKpiCard({trKey(u"dashboard.kpi.topProduct"_s),
        best ? best->name : trKey(u"dashboard.kpi.topProductEmpty"_s), IconGlyph::badge, kPurple,
        bestSubtitle, opener(c.canManageProducts.value(), u"/products"_s), best.has_value()});
    m_kpis->setCards(cards);
}

// Adds or removes the card only when the mode and the present state disagree, so a repeated call
// leaves an existing card untouched.
void DashboardBody::placeExpiryCard()
{
    const bool retail = !cafeFeaturesEnabled();
    if (retail && !m_expiryCard) {
        m_expiryCard = new DashboardExpiryCard(m_controller->expiry());
        // Index 0 holds the KPI grid, so index 1 puts the card directly below it and above the
        // charts.
        m_column->insertWidget(1, m_expiryCard);
    } else if (!retail && m_expiryCard) {
        // Deleting the widget also takes it out of the column and clears the guarded pointer, so a
        // return to retail mode creates a new card.
        delete m_expiryCard;
    }
}

// Reuses each chart as long as there is data, because a chart needs its previous values to animate
// from. Switching to the empty state deletes the chart through setBody and clears its guarded
// pointer; the next data then starts with a fresh one.
void DashboardBody::buildCharts()
{
    const QList<SalesBucket> daily = m_controller->dailySeries.value();
    if (daily.isEmpty()) {
        m_daily->setBody(new EmptyStateView(IconGlyph::chart, trKey(u"dashboard.daily.empty"_s)));
    } else {
        if (!m_dailyChart) {
            m_dailyChart = new DailySalesLineChart;
            m_daily->setBody(m_dailyChart);
        }
        m_dailyChart->setBuckets(daily);
    }
    const QList<SalesBucket> monthly = m_controller->monthlySeries.value();
    // The monthly series may hold buckets that are all zero, so its contents decide and not its
    // length. A single invoice with no revenue is enough to show the chart; an empty list gives
    // the empty state.
    const bool anything = std::any_of(monthly.begin(), monthly.end(),
        [](const SalesBucket& b) { return b.revenue != 0 || b.invoiceCount != 0; });
    if (!anything) {
        m_monthly->setBody(new EmptyStateView(IconGlyph::barChart, trKey(u"dashboard.monthly.empty"_s)));
    } else {
        if (!m_monthlyChart) {
            m_monthlyChart = new MonthlySalesBarChart;
            m_monthly->setBody(m_monthlyChart);
        }
        m_monthlyChart->setBuckets(monthly);
    }
}

// Replaces the whole body on each call, since the doughnut and its legend must come from the same
// mix. The subtitle is set before the early return, so the empty state also names the current
// range.
void DashboardBody::buildPayments()
{
    m_payments->setSubtitle(m_controller->rangeLabel());
    const PaymentMix mix = paymentMix(m_controller->payments.value());
    if (mix.entries.isEmpty()) {
        m_payments->setBody(new EmptyStateView(IconGlyph::wallet, trKey(u"dashboard.payments.empty"_s)));
        return;
    }
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* doughnut = new PaymentsDoughnut;
    doughnut->setObjectName(u"paymentsDoughnut"_s);
    doughnut->setMix(mix);
    // The stretch factors share the width 4 to 5: of 462 pixels, 12 go to the gap, about 200 to
    // the doughnut and 250 to the legend.
    row->addWidget(doughnut, 4);
    auto* legend = new PaymentShareLegend(mix);
    legend->setObjectName(u"paymentsLegend"_s);
    row->addWidget(legend, 5);
    m_payments->setBody(body);
}

// Builds the table anew with its rows and press handler, so a changed permission takes effect as
// well as changed products.
void DashboardBody::buildTop()
{
    m_top->setSubtitle(m_controller->rangeLabel());
    const QList<TopProductRow> rows = m_controller->topProducts.value();
    if (rows.isEmpty()) {
        m_top->setBody(new EmptyStateView(IconGlyph::package, trKey(u"dashboard.top.empty"_s)));
        return;
    }
    m_top->setBody(new ScrollPanel(new DashboardTopProductsTable(
        rows, opener(m_controller->canManageProducts.value(), u"/products"_s))));
}

// The total covers the whole list while the rows are one page of it, so the subtitle and the pager
// go by the total and the rows only fill the body.
void DashboardBody::buildLowStock()
{
    const DashboardController& c = *m_controller;
    const int total = c.lowStockTotal.value();
    if (total == 0) {
        m_lowStock->setSubtitle(trKey(u"dashboard.lowStock.subtitleAllGood"_s));
    } else {
        m_lowStock->setSubtitle(
            trKey(total == 1 ? u"dashboard.lowStock.subtitleOne"_s : u"dashboard.lowStock.subtitleMany"_s,
                {{u"count"_s, formatCount(total)}}));
    }
    // Shown only to those who manage products.
    m_lowStock->trailing()->setVisible(c.canManageProducts.value());

    const QList<StockItem> items = c.lowStockRows.value();
    if (items.isEmpty()) {
        auto* empty = new EmptyStateView(IconGlyph::check, trKey(u"dashboard.lowStock.emptyTitle"_s));
        empty->setMessage(trKey(u"dashboard.lowStock.emptyMessage"_s));
        m_lowStock->setBody(empty);
        return;
    }
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The rows share one handler, as each of them opens the same product screen.
    const std::function<void()> tap = opener(c.canManageProducts.value(), u"/products"_s);
    for (int i = 0; i < items.size(); ++i) {
        // A divider goes before each row but the first, so three rows get two dividers and none
        // hangs at the end.
        if (i > 0) {
            rows->addWidget(divider());
        }
        rows->addWidget(new LowStockRow(items[i], tap));
    }
    // The stretch takes up spare height, which keeps a short list at the top.
    rows->addStretch(1);
    column->addWidget(new ScrollPanel(list), 1);
    // A total equal to the page size still fits one page and gets no pager.
    if (total > DashboardController::kLowStockPageSize) {
        auto* pager = new PaginationBar;
        pager->setState(total, c.lowStockPage.value(), DashboardController::kLowStockPageSize);
        // The press only starts the request. The list is redrawn when the watched low-stock
        // properties change, and as that goes through the timer, the pager is not deleted while it
        // is still emitting this signal.
        connect(pager, &PaginationBar::pageRequested, this, [this](int page) {
            if (m_controller) {
                runDetached(u"DashboardController.showLowStockPage"_s, m_controller->showLowStockPage(page));
            }
        });
        column->addWidget(pager);
        m_pager = pager;
    }
    // Deletes the previous body with its rows and pager; m_pager already points to the new pager
    // if there is one.
    m_lowStock->setBody(body);
}

} // namespace zavod
