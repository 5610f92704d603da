/*
 * Shows one page of sale returns as table rows and keeps them in step with the controller. A
 * change to the rows, total or page number goes through scheduleRender() to render(), which hands
 * the table new items; a filter change only rewrites the empty message, and the loading flag goes
 * straight to the table. Page requests and row buttons run the other way, as detached controller
 * calls or as the reprint callback. The controller is held by a guarded pointer, so callbacks that
 * use it test it first and do nothing once it is gone.
 */
#include "sales/ui/returns_table.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "sales/sales_history_controller.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kActionIcon = 18;

// Must keep the order of the list in returnColumns() and of the cells appended in render();
// actionsColumn, 5, is used there as an index.
enum Column { numberColumn, dateColumn, methodColumn, refundColumn, reasonColumn, actionsColumn };

QList<DataColumn> returnColumns()
{
    QList<DataColumn> columns{
        {trKey(u"salesHistory.colReturnNo"_s)},
        {trKey(u"salesHistory.colDate"_s), ColumnSize::medium},
        {trKey(u"salesHistory.colMethod"_s)},
        {trKey(u"salesHistory.colRefund"_s), ColumnSize::small, true},
        {trKey(u"salesHistory.colReason"_s)},
        {QString(), ColumnSize::small},
    };
    columns[actionsColumn].fixedWidth = ReturnsTable::kActionsColumnWidth;
    return columns;
}

// The button is made without a parent; adding it to a row's layout gives it one. It shows only an
// icon, so the same translated text serves as tooltip and accessible name.
QToolButton* actionButton(IconGlyph glyph, const QString& tooltipKey)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, activeTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(kActionIcon, kActionIcon));
    button->setToolTip(trKey(tooltipKey));
    button->setAccessibleName(trKey(tooltipKey));
    return button;
}

// Keeps a long reason to one line so the row does not grow; the tooltip carries the whole text.
QWidget* reasonCell(const QString& text)
{
    auto* cell = new AutoDirectionText(text);
    cell->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    cell->setMaxLines(1);
    cell->setElide(true);
    cell->setToolTip(text);
    return cell;
}

} // namespace

ReturnsTable::ReturnsTable(SalesHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(returnColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // Rows only carry their buttons: a tap on the row itself does nothing.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"ReturnsController.loadReturns"_s, m_controller->returnTab.loadReturns(page));
        }
    });
    // These three are what render() reads, so each one queues a redraw instead of drawing at once.
    m_watches = onAnyChange({&controller.returnTab.returns, &controller.returnTab.returnsTotal,
                                &controller.returnTab.returnsPage},
        [this] { scheduleRender(); });
    // The filters only decide which empty message fits, so changing one does not rebuild the rows.
    std::vector<QPropertyNotifier> filters
        = onAnyChange({&controller.invoiceTab.searchText, &controller.invoiceTab.statusFilter,
                          &controller.invoiceTab.customerFilter, &controller.invoiceTab.cashierFilter,
                          &controller.invoiceTab.rangeStart, &controller.invoiceTab.rangeEnd},
            [this] { renderEmptyState(); });
    // A notifier can only be moved, and destroying it ends its subscription, so all of them must
    // live in m_watches as long as the table does.
    std::move(filters.begin(), filters.end(), std::back_inserter(m_watches));
    m_watches.push_back(controller.returnTab.loadingReturns.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->returnTab.loadingReturns.value());
        }
    }));
    // Notifiers report later changes only; the state that already exists is applied by hand here.
    m_table->setLoading(controller.returnTab.loadingReturns.value());
    renderEmptyState();
    render();
}

void ReturnsTable::setReprintAction(ReprintAction action)
{
    m_reprint = std::move(action);
    // Whether a reprint button is enabled is settled when its row is built, so a new action needs
    // new rows.
    scheduleRender();
}

void ReturnsTable::scheduleRender()
{
    m_render.run([this] { render(); });
}

void ReturnsTable::renderEmptyState()
{
    if (!m_controller) {
        return;
    }
    m_table->setEmptyState(trKey(u"salesHistory.emptyReturnsTitle"_s),
        trKey(m_controller->invoiceTab.hasFilters() ? u"salesHistory.emptyReturnsFiltered"_s
                                                    : u"salesHistory.emptyReturnsDefault"_s));
}

QWidget* ReturnsTable::rowActions(const SaleReturn& saleReturn)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton* original = actionButton(IconGlyph::receipt, u"salesHistory.openOriginalInvoice"_s);
    QToolButton* reprint = actionButton(IconGlyph::copy, u"salesHistory.reprintReturnReceipt"_s);
    reprint->setEnabled(bool(m_reprint));
    row->addWidget(original);
    row->addWidget(reprint);
    // Both handlers keep copies, since the controller's list may have been replaced by the time of
    // the click.
    connect(original, &QToolButton::clicked, this, [this, saleId = saleReturn.saleId] {
        if (m_controller) {
            runDetached(u"SalesHistoryController.openOriginalSale"_s, m_controller->openOriginalSale(saleId));
        }
    });
    connect(reprint, &QToolButton::clicked, this, [this, saleReturn] {
        // Looked up at the click, so the action set last is the one that runs.
        if (m_reprint) {
            m_reprint(saleReturn);
        }
    });
    return cell;
}

void ReturnsTable::render()
{
    if (!m_controller) {
        return;
    }
    const SalesHistoryController& c = *m_controller;
    m_table->setItems(c.returnTab.returns.value(), [this](const SaleReturn& saleReturn) {
        DataRow row;
        DataCell number(saleReturn.returnNo);
        number.bold = true;
        row << number;
        row << DataCell(formatDateTime(saleReturn.createdAt));
        row << DataCell(salesHistoryMethodLabel(saleReturn.refundMethod));
        row << DataCell(formatMoney(saleReturn.total));
        // A missing reason and one of blanks only both become a dash: "  " trims to nothing and
        // shows as one, while "Torn " is shown untrimmed.
        const QString reason
            = saleReturn.reason && !saleReturn.reason->trimmed().isEmpty() ? *saleReturn.reason : u"\u2014"_s;
        row << DataCell::ofWidget([reason] { return reasonCell(reason); });
        row << DataCell::ofWidget([this, saleReturn] { return rowActions(saleReturn); });
        return row;
    });
    m_table->setPage(c.returnTab.returnsPage.value(), c.returnTab.returnsTotal.value());
}

} // namespace zavod
