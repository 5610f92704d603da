/*
 * Puts the filter bar over the table of stock movements and fills the table from the controller's
 * journal. The bar and the table are not connected to each other: the bar changes filters in the
 * controller, and this tab redraws when the rows, total, page or product names change there. Page
 * requests take the same way round. Product names are kept apart from the movements and joined in
 * as rows are built, so a name that arrives late redraws the rows.
 */
#include "inventory/ui/movements_tab.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/ui/movement_type_chip.h"
#include "inventory/ui/movements_filter_bar.h"
#include "inventory/ui/signed_qty_text.h"
#include "inventory/ui/table_cell_text.h"

#include <QFrame>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The order must match the cells that render() adds to each row.
QList<DataColumn> movementColumns()
{
    return {
        {trKey(u"inventory.movements.colDate"_s), ColumnSize::medium},
        {trKey(u"inventory.movements.colType"_s), ColumnSize::small},
        {trKey(u"inventory.movements.colProduct"_s), ColumnSize::large},
        {trKey(u"inventory.movements.colQty"_s), ColumnSize::small, true},
        {trKey(u"inventory.movements.colStockAfter"_s), ColumnSize::small, true},
        {trKey(u"inventory.movements.colReason"_s), ColumnSize::large},
    };
}

} // namespace

MovementsTab::MovementsTab(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_filters = new MovementsFilterBar(controller);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_table = new AppDataTable(movementColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    m_table->setEmptyState(
        trKey(u"inventory.movements.emptyTitle"_s), trKey(u"inventory.movements.emptyMessage"_s));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_filters);
    column->addWidget(divider);
    // The stretch gives the spare height to the table, not to the filter bar.
    column->addWidget(m_table, 1);

    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(
                u"MovementsController.goToMovementsPage"_s, m_controller->journal.goToMovementsPage(page));
        }
    });
    // The filter properties are not watched here: the table redraws when results change, not at
    // the moment a filter does.
    m_watches = onAnyChange({&controller.journal.movements, &controller.journal.movementsTotal,
                                &controller.journal.movementsPage, &controller.journal.productNames},
        [this] { scheduleRender(); });
    // This has to follow the assignment above, which replaces the whole vector and would drop a
    // watch added earlier.
    m_watches.push_back(m_table->followLoading(controller.busy));
    render();
}

void MovementsTab::scheduleRender()
{
    // The notifiers do not draw directly but hand render() to m_render; it takes its values from
    // the controller when it runs.
    m_render.run([this] { render(); });
}

void MovementsTab::render()
{
    if (!m_controller) {
        return;
    }
    const QHash<QString, QString> names = m_controller->journal.productNames.value();
    // The row builder borrows the local names by reference, so it may run only while this render()
    // is active. The widget factories below capture copies of their values and depend on neither
    // names nor the movement.
    m_table->setItems(m_controller->journal.movements.value(), [&names](const StockMovement& movement) {
        DataRow row;
        row << DataCell(formatDateTime(movement.createdAt));
        row << DataCell::ofWidget([type = movement.type] { return new MovementTypeChip(type); });
        const QString product = movementProductLabel(movement, names);
        row << DataCell::ofWidget([product] { return new TableCellText(product, 2); });
        row << DataCell::ofWidget([qty = movement.qty] { return new SignedQtyText(qty); });
        row << DataCell(plainQtyText(movement.stockAfter));
        // A missing reason and an empty one both show the dash.
        const QString reason
            = movement.reason && !movement.reason->isEmpty() ? *movement.reason : u"\u2014"_s;
        row << DataCell::ofWidget([reason] { return new TableCellText(reason, 1); });
        return row;
    });
    m_table->setPage(
        m_controller->journal.movementsPage.value(), m_controller->journal.movementsTotal.value());
}

} // namespace zavod
