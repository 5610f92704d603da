/*
 * Connects an AppDataTable to the invoice tab of the sales history controller, in both directions.
 * Searching, paging and tapping a row start detached controller tasks, and their results come back
 * through property notifiers instead of return values. Changes to the list, the names or the open
 * sale schedule a redraw of rows, selection and page, while filter changes rewrite just the
 * empty-state text. The controller is held by a QPointer that the callbacks test first, since the
 * table does not own it. The constructor wires the notifiers and then draws once by hand.
 */
#include "sales/ui/invoices_table.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/glyph_view.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "sales/sales_history_controller.h"
#include "sales/ui/sale_status_chip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kOrderTypeIcon = 16;
// The column indexes follow the order of the list in invoiceColumns(), and render() adds its cells
// in that same order. Inserting or moving a column means changing the three together, or widths
// and hiding rules land on the wrong column.
constexpr int kInvoiceColumn = 0;
// What a whole invoice number ("INV-20261217-0004", in bold) needs.
constexpr int kInvoiceNumberWidth = 168;
constexpr int kDateColumn = 1;
// And a whole date with its time ("17/12/2026 17:43").
constexpr int kDateTimeWidth = 150;
constexpr int kCustomerColumn = 2;
constexpr int kCashierColumn = 3;
constexpr int kPaidColumn = 5;
// The two limits drop columns in steps: at a width of 700 the cashier and paid columns are hidden
// but the customer stays, and at 600 the customer is hidden too.
constexpr int kAllColumnsFrom = 820;
constexpr int kCustomerShownFrom = 640;

QList<DataColumn> invoiceColumns()
{
    QList<DataColumn> columns{
        {trKey(u"salesHistory.colInvoice"_s)},
        {trKey(u"salesHistory.colDate"_s), ColumnSize::medium},
        {trKey(u"salesHistory.colCustomer"_s), ColumnSize::medium},
        {trKey(u"salesHistory.colCashier"_s), ColumnSize::medium},
        {trKey(u"salesHistory.colTotal"_s), ColumnSize::small, true},
        {trKey(u"salesHistory.colPaid"_s), ColumnSize::small, true},
        {trKey(u"salesHistory.colStatus"_s), ColumnSize::medium},
    };
    // Beside the open invoice in a small window the list keeps the number, the date, the total
    // and the status readable; the rest is in the panel.
    columns[kInvoiceColumn].minimumWidth = kInvoiceNumberWidth;
    columns[kDateColumn].minimumWidth = kDateTimeWidth;
    columns[kCashierColumn].hideBelow = kAllColumnsFrom;
    columns[kPaidColumn].hideBelow = kAllColumnsFrom;
    columns[kCustomerColumn].hideBelow = kCustomerShownFrom;
    return columns;
}

} // namespace

InvoicesTable::InvoicesTable(SalesHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(invoiceColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // The field starts with the controller's current search text, so a table built while a search
    // is in force shows what the list is filtered by.
    m_table->enableSearch(
        trKey(u"salesHistory.searchInvoiceHint"_s), controller.invoiceTab.searchText.value());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    // A signal handler cannot await the controller's task, so it is started detached under a name
    // that identifies it.
    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"InvoicesController.setSearch"_s, m_controller->invoiceTab.setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"InvoicesController.loadInvoices"_s, m_controller->invoiceTab.loadInvoices(page));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        if (!m_controller) {
            return;
        }
        // The row number is an index into the current page. The redraw is deferred, so the
        // controller's list may already be shorter than the rows on screen, and the bounds check
        // ignores a tap past its end.
        const QList<Sale> shown = m_controller->invoiceTab.sales.value();
        if (row >= 0 && row < shown.size()) {
            runDetached(
                u"SaleDetailController.openSaleDetail"_s, m_controller->detail.openSaleDetail(shown[row]));
        }
    });
    // The open sale is watched along with the list because the selected row is worked out in
    // render(). Late customer or cashier names also arrive this way and replace the placeholders.
    m_watches = onAnyChange({&controller.invoiceTab.sales, &controller.invoiceTab.salesTotal,
                                &controller.invoiceTab.salesPage, &controller.invoiceTab.cashierNames,
                                &controller.invoiceTab.customerNames, &controller.detail.openSale},
        [this] { scheduleRender(); });
    // The filters alone do not alter the rows on display, only the wording shown when there are
    // none, so this skips the row rebuild.
    std::vector<QPropertyNotifier> filters
        = onAnyChange({&controller.invoiceTab.searchText, &controller.invoiceTab.statusFilter,
                          &controller.invoiceTab.customerFilter, &controller.invoiceTab.cashierFilter,
                          &controller.invoiceTab.rangeStart, &controller.invoiceTab.rangeEnd},
            [this] { renderEmptyState(); });
    // A QPropertyNotifier can be moved but not copied, and destroying it ends its subscription, so
    // the notifiers must end up in the member that lives as long as the table.
    std::move(filters.begin(), filters.end(), std::back_inserter(m_watches));
    // Clearing the filters empties the search text; the field shows it without searching again.
    m_watches.push_back(controller.invoiceTab.searchText.addNotifier([this] {
        SearchField* field = m_table->searchField();
        // Comparing trimmed texts leaves the field alone while the user types: "INV " against a
        // stored "INV" counts as equal, so the trailing space and the cursor stay where they are.
        if (m_controller && field
            && field->text().trimmed() != m_controller->invoiceTab.searchText.value().trimmed()) {
            field->setText(m_controller->invoiceTab.searchText.value());
        }
    }));
    m_watches.push_back(controller.invoiceTab.loadingSales.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->invoiceTab.loadingSales.value());
        }
    }));
    // addNotifier() reports later changes only, so the current loading state, empty text and rows
    // are applied here once.
    m_table->setLoading(controller.invoiceTab.loadingSales.value());
    renderEmptyState();
    render();
}

void InvoicesTable::scheduleRender()
{
    // One load can change several watched properties in a row; going through the debouncer, whose
    // delay is zero, lets them share a redraw instead of rebuilding the rows for every change.
    m_render.run([this] { render(); });
}

void InvoicesTable::renderEmptyState()
{
    if (!m_controller) {
        return;
    }
    m_table->setEmptyState(trKey(u"salesHistory.emptyInvoicesTitle"_s),
        trKey(m_controller->invoiceTab.hasFilters() ? u"salesHistory.emptyInvoicesFiltered"_s
                                                    : u"salesHistory.emptyInvoicesDefault"_s));
}

// Builds the first cell: an order type icon when the sale has a type, then the number, which takes
// the remaining width. A number too long for it is elided and stays readable in the tooltip. The
// widget has no parent yet, so the caller must take it over.
QWidget* InvoicesTable::invoiceCell(const Sale& sale) const
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (sale.orderType) {
        // Copied out because the icon's colour function keeps the type and may be called after the
        // sale passed in is gone.
        const QString type = *sale.orderType;
        auto* icon = new GlyphView(
            orderTypeGlyph(type), kOrderTypeIcon, [type](const AppTheme&) { return orderTypeColor(type); });
        icon->setToolTip(orderTypeLabel(type));
        row->addWidget(icon);
    }
    auto* number = new AutoDirectionText(sale.invoiceNo);
    number->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize, QFont::DemiBold));
    number->setMaxLines(1);
    number->setElide(true);
    number->setToolTip(sale.invoiceNo);
    row->addWidget(number, 1);
    return cell;
}

void InvoicesTable::render()
{
    if (!m_controller) {
        return;
    }
    const SalesHistoryController& c = *m_controller;
    const QHash<QString, QString> cashiers = c.invoiceTab.cashierNames.value();
    const QHash<QString, QString> customers = c.invoiceTab.customerNames.value();
    const QList<Sale> shown = c.invoiceTab.sales.value();
    // The cells must be added in the column order of invoiceColumns(). The widget factories
    // capture the sale or its status by value, so they do not depend on this row builder's
    // arguments still existing when they run.
    m_table->setItems(shown, [&](const Sale& sale) {
        DataRow row;
        row << DataCell::ofWidget([this, sale] { return invoiceCell(sale); });
        row << DataCell(formatDateTime(sale.createdAt));
        // No customer id means a walk-in sale. An id whose name has not arrived yet shows the
        // loading text until customerNames changes and triggers another redraw.
        if (!sale.customerId) {
            row << DataCell(trKey(u"salesHistory.walkIn"_s));
        } else {
            row << DataCell(customers.value(*sale.customerId, trKey(u"salesHistory.loadingPlaceholder"_s)));
        }
        // An unknown cashier falls back to the raw user id, so the cell is not left blank.
        row << DataCell(cashiers.value(sale.userId, sale.userId));
        row << DataCell(formatMoney(sale.total));
        // What the sale kept: the change went back out of what was handed over.
        row << DataCell(formatMoney(sale.paidAmount - sale.changeAmount));
        row << DataCell::ofWidget([status = sale.status] { return SaleStatusChip::cell(status); });
        return row;
    });
    // The open sale is looked up by id because it may not be on this page; then the selection
    // stays empty and no row is marked. The index refers to the rows just set, so this comes after
    // setItems().
    std::optional<int> selected;
    if (const std::optional<Sale> open = c.detail.openSale.value()) {
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].id == open->id) {
                selected = i;
                break;
            }
        }
    }
    m_table->setSelectedRow(selected);
    m_table->setPage(c.invoiceTab.salesPage.value(), c.invoiceTab.salesTotal.value());
}

} // namespace zavod
