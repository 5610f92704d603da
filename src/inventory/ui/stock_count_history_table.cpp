/*
 * Shows past stock counts as a paged table fed from the controller's count properties. Asking for
 * a page only starts a load; the table changes later, when the history, total or page property
 * reports a change and a debounced render() copies all three into it.
 */
#include "inventory/ui/stock_count_history_table.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/stock_count_status_chip.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDash = u"\u2014"_s;

// The order here must match the order in which render() adds cells to a row.
QList<DataColumn> historyColumns()
{
    return {
        {trKey(u"inventory.audit.colStarted"_s), ColumnSize::medium},
        {trKey(u"inventory.audit.colCompleted"_s), ColumnSize::medium},
        {trKey(u"inventory.audit.colStatus"_s), ColumnSize::small},
        {trKey(u"inventory.audit.colAdjusted"_s), ColumnSize::small},
        {trKey(u"inventory.audit.colNotes"_s), ColumnSize::large},
    };
}

QWidget* notesCell(const QString& text)
{
    auto* cell = new AutoDirectionText(text);
    cell->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    cell->setMaxLines(1);
    cell->setElide(true);
    // The cell cuts the notes to a single line, so the tooltip is where the full text can be read.
    cell->setToolTip(text);
    return cell;
}

} // namespace

StockCountHistoryTable::StockCountHistoryTable(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(historyColumns());
    m_table->setEmptyState(
        trKey(u"inventory.audit.historyEmptyTitle"_s), trKey(u"inventory.audit.historyEmptyMessage"_s));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(
                u"StockCountController.loadAuditHistory"_s, m_controller->counts.loadAuditHistory(page));
        }
    });
    m_watches = onAnyChange(
        {&controller.counts.auditHistory, &controller.counts.historyTotal, &controller.counts.historyPage},
        [this] { m_render.run([this] { render(); }); });
    // Added after the assignment above, which would otherwise replace it. The notifier has to be
    // kept, as destroying it ends the subscription.
    m_watches.push_back(m_table->followLoading(controller.busy));
    render();
}

void StockCountHistoryTable::render()
{
    // A debounced call can arrive after the controller has gone; the table then keeps its last
    // rows.
    if (!m_controller) {
        return;
    }
    m_table->setItems(m_controller->counts.auditHistory.value(), [](const InventoryAudit& audit) {
        DataRow row;
        row << DataCell(formatDateTime(audit.startedAt));
        row << DataCell(audit.completedAt ? formatDateTime(*audit.completedAt) : kDash);
        // The status is captured by value, so making the chip does not depend on `audit` still
        // being there.
        row << DataCell::ofWidget([status = audit.status] { return new StockCountStatusChip(status); });
        row << DataCell(
            trKey(audit.applied ? u"inventory.audit.appliedYes"_s : u"inventory.audit.appliedNo"_s));
        // Missing notes and empty notes both show as a dash.
        const QString notes = audit.notes && !audit.notes->isEmpty() ? *audit.notes : kDash;
        row << DataCell::ofWidget([notes] { return notesCell(notes); });
        return row;
    });
    // Set in the same pass as the rows, so that the pager and the rows shown belong together.
    m_table->setPage(m_controller->counts.historyPage.value(), m_controller->counts.historyTotal.value());
}

} // namespace zavod
