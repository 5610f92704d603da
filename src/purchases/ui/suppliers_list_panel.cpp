/*
 * Keeps a table in step with the suppliers controller and turns the user's sorting, searching,
 * paging and clicking into calls on it. Nothing is changed locally on such an action: the
 * controller updates its properties, their notifiers schedule a render, and the render copies the
 * page into `m_shown` and fills the table from it. Row numbers from the table therefore refer to
 * `m_shown`. The controller is held weakly and tested before each handler uses it.
 */
#include "purchases/ui/suppliers_list_panel.h"

#include "core/async.h"
#include "core/money.h"
#include "core/property_watch.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/theme.h"
#include "purchases/suppliers_controller.h"
#include "purchases/ui/supplier_dialogs.h"
#include "purchases/ui/supplier_row_parts.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

SuppliersListPanel::SuppliersListPanel(SuppliersController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // Makes one press handler for each sortable heading. The key is captured by value because the
    // handler lives on after this constructor.
    const auto sortBy = [this](SupplierSort key) {
        return [this, key] {
            if (m_controller) {
                runDetached(u"SuppliersController.toggleSort"_s, m_controller->toggleSort(key));
            }
        };
    };
    QList<DataColumn> columns{
        {trKey(u"suppliers.colName"_s), ColumnSize::large, false, sortBy(SupplierSort::name)},
        {trKey(u"suppliers.colPhone"_s), ColumnSize::medium},
        {trKey(u"suppliers.colBalanceOwed"_s), ColumnSize::medium, true, sortBy(SupplierSort::balance)},
        {trKey(u"suppliers.colStatus"_s), ColumnSize::small},
        {trKey(u"suppliers.colActions"_s), ColumnSize::small},
    };
    // The enum values serve as indexes into the list above, so the order of `Column` and of the
    // headings must change together.
    columns[statusColumn].fixedWidth = kStatusColumnWidth;
    columns[actionsColumn].fixedWidth = kActionsColumnWidth;
    m_table = new AppDataTable(columns);
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // The controller's search text is only read here, to fill the field at the start; it is not
    // among the watched properties below.
    m_table->enableSearch(trKey(u"suppliers.searchHint"_s), controller.search.value());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"SuppliersController.setSearch"_s, m_controller->setSearch(text));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"SuppliersController.loadSuppliers"_s, m_controller->loadSuppliers(page));
        }
    });
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        // The row is looked up in `m_shown` and not in the controller's list, which may already
        // hold a newer page that is still waiting for its render. The range test covers a row
        // number that no longer fits.
        if (m_controller && row >= 0 && row < m_shown.size()) {
            runDetached(u"SuppliersController.selectSupplier"_s, m_controller->selectSupplier(m_shown[row]));
        }
    });
    // These properties change what the cells, pager or headings show and need a full render. The
    // selection moves only a mark, so its notifier below acts at once. Each notifier unsubscribes
    // when destroyed, so `m_watches` must live as long as the panel and no longer.
    m_watches = onAnyChange({&controller.suppliers, &controller.total, &controller.page, &controller.owedOnly,
                                &controller.sort, &controller.sortAscending, &controller.canManageSuppliers},
        [this] { scheduleRender(); });
    m_watches.push_back(controller.selected.addNotifier([this] { renderSelection(); }));
    m_watches.push_back(m_table->followLoading(controller.isLoading));
    // The notifiers report only later changes, so the first content is drawn directly.
    render();
}

void SuppliersListPanel::scheduleRender()
{
    m_render.run([this] { render(); });
}

void SuppliersListPanel::render()
{
    if (!m_controller) {
        return;
    }
    // This copy and the table's items have to change together, or clicks and the selection would
    // point at other suppliers.
    m_shown = m_controller->suppliers.value();
    const bool mayManage = m_controller->canManageSuppliers.value();
    const ColorScheme& scheme = activeTheme().scheme;
    QPointer<SuppliersController> controller = m_controller;
    // The row builder captures locals by reference and so has to run before `setItems` returns.
    // The cell builders inside it capture by value and may run later.
    m_table->setItems(m_shown, [&](const Supplier& supplier) {
        DataRow row;
        DataCell name(supplier.name);
        name.bold = true;
        row << name;
        // Isolated, so that a number typed with "+" or blanks keeps its order in right-to-left text.
        const QString phone = supplier.phone.value_or(QString()).trimmed();
        // A missing phone number, or one of blanks alone, is shown as a dash.
        row << DataCell(phone.isEmpty() ? u"\u2014"_s : ltrIsolate(phone));
        DataCell balance(ltrIsolate(formatMoney(supplier.balance)));
        balance.bold = true;
        balance.color = supplier.balance > 0 ? scheme.error : scheme.onSurfaceVariant;
        row << balance;
        row << DataCell::ofWidget([active = supplier.isActive] { return new SupplierStatusChip(active); });
        row << DataCell::ofWidget([controller, supplier, mayManage] {
            return new SupplierRowActions(controller, supplier, mayManage);
        });
        return row;
    });
    m_table->setPage(m_controller->page.value(), m_controller->total.value());
    // A sort key other than the name puts the arrow on the balance heading; a third sortable
    // column would need its own case.
    m_table->setSortIndicator(m_controller->sort.value() == SupplierSort::name ? nameColumn : balanceColumn,
        m_controller->sortAscending.value());
    // Comes after the rows are replaced, since the selected supplier may now be in another row or
    // on another page.
    renderSelection();
    renderEmptyState();
}

// Matches by id, because the selected copy may differ from the row's in other fields. With ids 7,
// 9 and 12 shown and 9 selected, the row is 1. With no selection, or a supplier that is not on
// this page, the table gets an empty value.
void SuppliersListPanel::renderSelection()
{
    if (!m_controller) {
        return;
    }
    const std::optional<Supplier> selected = m_controller->selected.value();
    std::optional<int> row;
    for (int i = 0; selected && i < m_shown.size(); ++i) {
        if (m_shown[i].id == selected->id) {
            row = i;
            break;
        }
    }
    m_table->setSelectedRow(row);
}

// Uses the controller without a test, so it may be called only after one, as `render` does.
void SuppliersListPanel::renderEmptyState()
{
    const bool owed = m_controller->owedOnly.value();
    const bool mayManage = m_controller->canManageSuppliers.value();
    // The first call finds no stored pair and builds. A reload with the same pair keeps the button
    // that is there; switching the owed filter from (false, true) to (true, true) builds a new one
    // with the other text.
    if (m_emptyShape == std::pair(owed, mayManage)) {
        return;
    }
    m_emptyShape = std::pair(owed, mayManage);
    // Reset first, so that the getter returns null once the right to manage is gone.
    m_emptyAdd = nullptr;
    if (mayManage) {
        m_emptyAdd = new AppButton(trKey(u"suppliers.addSupplier"_s));
        m_emptyAdd->setGlyph(IconGlyph::add);
        m_emptyAdd->setOnPressed([this] {
            if (m_controller) {
                runDetached(u"openSupplierForm"_s, openSupplierForm(m_controller, std::nullopt, window()));
            }
        });
    }
    m_table->setEmptyState(trKey(u"suppliers.emptyTitle"_s),
        trKey(owed ? u"suppliers.emptyOwedFiltered"_s : u"suppliers.emptyDefault"_s), m_emptyAdd);
}

} // namespace zavod
