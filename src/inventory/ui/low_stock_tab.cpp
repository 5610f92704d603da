/*
 * Shows the controller's low-stock list as a table and sends searches and page requests back to
 * it. The rows are not filtered or paged here: a request starts a task on m_controller->lowStock,
 * and changes of its properties schedule render(), which rebuilds the rows and then sets the page.
 * Supplier names come from a separate map, so a row can be drawn before its supplier is known and
 * again once the name arrives.
 */
#include "inventory/ui/low_stock_tab.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/glyph_view.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/ui/table_cell_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kNone = u"\u2014"_s;
const QString kPending = u"\u2026"_s;

// render() adds its cells in this same order, so a column added or moved here needs the same
// change there.
QList<DataColumn> lowStockColumns()
{
    return {
        {trKey(u"inventory.lowStock.colProduct"_s), ColumnSize::large},
        {trKey(u"inventory.lowStock.colBarcode"_s), ColumnSize::medium},
        {trKey(u"inventory.lowStock.colInStock"_s), ColumnSize::small, true},
        {trKey(u"inventory.lowStock.colThreshold"_s), ColumnSize::small, true},
        {trKey(u"inventory.lowStock.colShortfall"_s), ColumnSize::small, true},
        {trKey(u"inventory.lowStock.colReorderFrom"_s), ColumnSize::large},
    };
}

bool isOutOfStock(const StockItem& item)
{
    // Negative stock counts as out too: 0 and -3 are out, 1 is not.
    return item.stockQty <= 0;
}

QWidget* productCell(const StockItem& item)
{
    const bool out = isOutOfStock(item);
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The out-of-stock colour is read from the theme passed to the function, while the low-stock
    // colour is a constant that stays the same across themes.
    auto* icon = new GlyphView(out ? IconGlyph::block : IconGlyph::warning, 18,
        [out](const AppTheme& theme) { return out ? theme.scheme.error : LowStockTab::kLowStockColor; });
    icon->setObjectName(out ? u"outOfStockIcon"_s : u"lowStockIcon"_s);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(new TableCellText(item.displayName(), 2), 1);
    return cell;
}

// While the map has no entry for the row its supplier is still being looked up.
DataCell reorderCell(const QHash<QString, std::optional<QString>>& suppliers, const QString& key)
{
    const auto found = suppliers.constFind(key);
    // The lookup has three outcomes: no entry shows the ellipsis, an entry with a name shows that
    // name, and an entry holding an empty optional falls through to the note below. The end test
    // must come first, because an end iterator may not be read.
    if (found == suppliers.cend() || found.value()) {
        const bool pending = found == suppliers.cend();
        DataCell cell(pending ? kPending : *found.value());
        if (pending) {
            cell.color = activeTheme().scheme.onSurfaceVariant;
        }
        return cell;
    }
    DataCell cell = DataCell::ofWidget([] {
        auto* text = new TableCellText(trKey(u"inventory.lowStock.noPriorSupplier"_s), 1);
        QFont font = text->font();
        font.setItalic(true);
        text->setFont(font);
        text->setColor(activeTheme().scheme.onSurfaceVariant);
        return text;
    });
    // Also on the widget cell, for whoever reads the row.
    cell.text = trKey(u"inventory.lowStock.noPriorSupplier"_s);
    return cell;
}

} // namespace

LowStockTab::LowStockTab(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_table = new AppDataTable(lowStockColumns());
    // The field starts with the search the controller still holds, so a tab built anew agrees with
    // it on the term.
    m_table->enableSearch(
        trKey(u"inventory.lowStock.searchHint"_s), controller.lowStock.lowStockSearch.value());
    m_table->setEmptyState(
        trKey(u"inventory.lowStock.emptyTitle"_s), trKey(u"inventory.lowStock.emptyMessage"_s));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(
                u"LowStockController.setLowStockSearch"_s, m_controller->lowStock.setLowStockSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(
                u"LowStockController.goToLowStockPage"_s, m_controller->lowStock.goToLowStockPage(page));
        }
    });
    // This assignment replaces the whole vector, so the loading watch has to be added after it.
    // The notifiers live in the vector and end with the tab.
    m_watches = onAnyChange({&controller.lowStock.lowStockItems, &controller.lowStock.lowStockTotal,
                                &controller.lowStock.lowStockPage, &controller.lowStock.lastSuppliers},
        [this] { scheduleRender(); });
    m_watches.push_back(m_table->followLoading(controller.busy));
    render();
}

void LowStockTab::scheduleRender()
{
    // render() reads the properties when it runs, so a delayed draw shows the values of that
    // moment, not those at the time of the change.
    m_render.run([this] { render(); });
}

void LowStockTab::render()
{
    if (!m_controller) {
        return;
    }
    const QHash<QString, std::optional<QString>> suppliers = m_controller->lowStock.lastSuppliers.value();
    const QColor error = activeTheme().scheme.error;
    // The row builder captures locals by reference, so it may run only while this render() is
    // active. The widget factory inside it takes its own copy of the item and does not depend on
    // that reference.
    m_table->setItems(m_controller->lowStock.lowStockItems.value(), [&](const StockItem& item) {
        DataRow row;
        DataCell name = DataCell::ofWidget([item] { return productCell(item); });
        name.text = item.displayName();
        row << name;
        // A missing barcode and an empty one look alike: both give the dash.
        row << DataCell(item.barcode && !item.barcode->isEmpty() ? *item.barcode : kNone);
        DataCell stock(stockWithUnit(item));
        stock.bold = true;
        if (isOutOfStock(item)) {
            stock.color = error;
        }
        row << stock;
        row << DataCell(plainQtyText(item.lowStockThreshold));
        // An item without a shortfall value gets the dash, not a zero.
        const std::optional<double> missing = lowStockShortfall(item);
        row << DataCell(missing ? plainQtyText(*missing) : kNone);
        // The key must be formed as in lastSuppliers; one that is not found there shows the
        // ellipsis, as if the lookup were still running.
        row << reorderCell(suppliers, item.key());
        return row;
    });
    m_table->setPage(
        m_controller->lowStock.lowStockPage.value(), m_controller->lowStock.lowStockTotal.value());
}

} // namespace zavod
