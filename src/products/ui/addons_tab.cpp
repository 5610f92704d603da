/*
 * Shows the controller's current page of add-on groups as a table and sends the user's actions
 * back to the controller. Search, filter, paging and the status buttons start controller calls
 * without touching the rows themselves. When the controller's properties change, their notifiers
 * schedule a render that rebuilds the rows, the page numbers and the empty state from the new
 * values. Creating and editing go through the form dialog, and its result reaches the table by the
 * same route. render() checks that the controller still exists, and renderEmptyState() relies on
 * that check.
 */
#include "products/ui/addons_tab.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"
#include "products/addon_rule.h"
#include "products/addon_summary.h"
#include "products/products_controller.h"
#include "products/ui/addon_group_form_dialog.h"
#include "products/ui/product_cells.h"
#include "users/ui/user_badges.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kProductsWidth = 96;
constexpr int kStatusWidth = 96;
constexpr int kActionsWidth = 110;

QWidget* oneLine(const QString& text, int weight)
{
    auto* label = new AutoDirectionText(text);
    label->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize, QFont::Weight(weight)));
    label->setMaxLines(1);
    label->setElide(true);
    return label;
}

} // namespace

AddonsTab::AddonsTab(ProductsController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // The order must match the Column enum, which indexes this list for the fixed widths below and
    // finds cells in cellWidget(). render() must also append its cells in this order.
    QList<DataColumn> columns{
        {trKey(u"products.addonsTab.column.name"_s), ColumnSize::medium},
        {trKey(u"addons.title"_s), ColumnSize::large},
        {trKey(u"products.addonsTab.column.rule"_s), ColumnSize::medium},
        {trKey(u"products.addonsTab.column.products"_s), ColumnSize::small, true},
        {trKey(u"products.column.status"_s), ColumnSize::small},
        {trKey(u"products.column.actions"_s), ColumnSize::small},
    };
    // Set before the list is moved into the table, since it must not be used after that.
    columns[productsColumn].fixedWidth = kProductsWidth;
    columns[statusColumn].fixedWidth = kStatusWidth;
    columns[actionsColumn].fixedWidth = kActionsWidth;
    m_table = new AppDataTable(std::move(columns));
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // The search field starts with the controller's current search, so the text agrees with the
    // list already loaded.
    m_table->enableSearch(
        trKey(u"products.addonsTab.searchHint"_s), controller.addonGroups().addonGroupsSearch.value());
    m_showInactive = new FilterChip(trKey(u"products.filter.showInactive"_s));
    m_showInactive->setCheckable(true);
    m_table->addFilter(m_showInactive);
    m_new = new AppButton(trKey(u"products.addonsTab.newGroup"_s));
    m_new->setGlyph(IconGlyph::add);
    m_table->addFilter(m_new);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);

    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"AddonGroupsController.searchAddonGroups"_s,
                m_controller->addonGroups().searchAddonGroups(text));
        }
    });
    // Listens to clicked and not toggled: render() calls setChecked() on this chip, which emits
    // toggled but not clicked, so drawing never sends the value back to the controller.
    connect(m_showInactive, &FilterChip::clicked, this, [this](bool checked) {
        if (m_controller) {
            runDetached(u"AddonGroupsController.setAddonGroupsShowInactive"_s,
                m_controller->addonGroups().setAddonGroupsShowInactive(checked));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"AddonGroupsController.loadAddonGroups"_s,
                m_controller->addonGroups().loadAddonGroups(page));
        }
    });
    // The index is looked up in m_shown, the list last drawn, and not in the controller's list,
    // which may already be newer while a render is pending. With three groups shown, rows 0 to 2
    // open the form and anything else is ignored.
    connect(m_table, &AppDataTable::rowClicked, this, [this](int row) {
        if (canManageAddons() && row >= 0 && row < m_shown.size()) {
            openGroupForm(m_shown[row]);
        }
    });
    // These are the values render() and renderEmptyState() read; a new one used there has to be
    // added here or the table goes stale. The manage permission is among them because it decides
    // the buttons.
    m_watches = onAnyChange(
        {&controller.addonGroups().addonGroups, &controller.addonGroups().addonGroupsTotal,
            &controller.addonGroups().addonGroupsPage, &controller.addonGroups().addonGroupsSearch,
            &controller.addonGroups().addonGroupsShowInactive, &controller.addonGroups().addonGroupLinkCounts,
            &controller.canManageProducts},
        [this] { scheduleRender(); });
    // Busy is watched apart from the rest because it changes only the loading state, so the rows
    // need no rebuild.
    m_watches.push_back(controller.addonGroups().addonGroupsBusy.addNotifier([this] {
        if (m_controller) {
            m_table->setLoading(m_controller->addonGroups().addonGroupsBusy.value());
        }
    }));
    // A notifier reports later changes only, so the present busy state and the first rows are
    // drawn by hand.
    m_table->setLoading(controller.addonGroups().addonGroupsBusy.value());
    render();
}

// Also false once the controller is gone, so callers need no separate check.
bool AddonsTab::canManageAddons() const
{
    return m_controller && m_controller->canManageProducts.value();
}

// The coroutine lambda captures nothing and takes its values as parameters. The lambda object dies
// at the end of the statement, while parameters are kept in the coroutine's own frame until the
// dialog closes. The QPointers become null if the controller or this tab is destroyed first.
void AddonsTab::openGroupForm(std::optional<AddonGroup> group)
{
    if (!m_controller) {
        return;
    }
    // The list follows the change event of the save; the stored group is not needed here.
    runDetached(u"AddonsTab.openGroupForm"_s,
        [](QPointer<ProductsController> controller, std::optional<AddonGroup> edited,
            QPointer<QWidget> parent) -> QCoro::Task<> {
            co_await AddonGroupFormDialog::run(controller, std::move(edited), parent);
        }(m_controller, std::move(group), QPointer<QWidget>(this)));
}

// Notifiers run one property at a time, so drawing straight from them could pair a new list with
// an old page number.
void AddonsTab::scheduleRender()
{
    m_render.run([this] { render(); });
}

QWidget* AddonsTab::addonsCell(const AddonGroup& group) const
{
    auto* cell = new QWidget;
    cell->setObjectName(u"addonsCell"_s);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new TintedBadge(formatInteger(activeAddonCount(group)), std::nullopt));
    // The stretch gives the text the width left by the badge; what is cut off can be read in the
    // cell's tooltip.
    row->addWidget(oneLine(addonListSummary(group, false), QFont::Normal), 1);
    cell->setToolTip(addonListTooltip(group));
    return cell;
}

QWidget* AddonsTab::actionsCell(const AddonGroup& group, bool canManage)
{
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton* edit = makeRowActionButton(IconGlyph::edit, u"products.addonsTab.edit"_s, canManage);
    // The group is captured by value, since m_shown is replaced on the next render.
    connect(edit, &QToolButton::clicked, this, [this, group] { openGroupForm(group); });
    row->addWidget(edit);
    QPointer<ProductsController> controller = m_controller;
    // The key passed here is also the object name by which rowAction() finds the button.
    QToolButton* status = group.isActive
        ? makeRowActionButton(IconGlyph::block, u"products.addonsTab.deactivate"_s, canManage, true)
        : makeRowActionButton(IconGlyph::restore, u"products.addonsTab.reactivate"_s, canManage);
    // Asks for the opposite of the state that was drawn, not for a toggle: for an active group,
    // two quick clicks both ask for inactive.
    connect(status, &QToolButton::clicked, this, [controller, group] {
        if (controller) {
            runDetached(u"AddonGroupsController.setAddonGroupActive"_s,
                controller->addonGroups().setAddonGroupActive(group, !group.isActive));
        }
    });
    row->addWidget(status);
    row->addStretch(1);
    return cell;
}

void AddonsTab::render()
{
    if (!m_controller) {
        return;
    }
    const ProductsController& controller = *m_controller;
    const bool canManage = canManageAddons();
    // Without the permission the button stays visible but loses its handler, and the tooltip gives
    // the reason.
    if (canManage) {
        m_new->setOnPressed([this] { openGroupForm(std::nullopt); });
        m_new->setToolTip(QString());
    } else {
        m_new->setOnPressed({});
        m_new->setToolTip(trKey(u"products.tooltip.noManagePermission"_s));
    }
    m_showInactive->setChecked(controller.addonGroups().addonGroupsShowInactive.value());
    const QHash<QString, int> counts = controller.addonGroups().addonGroupLinkCounts.value();
    m_shown = controller.addonGroups().addonGroups.value();
    // The cell factories capture copies of what they need, so they do not depend on this call's
    // locals whenever the table runs them. Only the outer function uses the local counts by
    // reference.
    m_table->setItems(m_shown, [&](const AddonGroup& group) {
        DataRow row;
        row << DataCell::ofWidget([name = group.name] { return oneLine(name, QFont::DemiBold); });
        row << DataCell::ofWidget([this, group] { return addonsCell(group); });
        DataCell rule(addonRuleSummary(group.minSelect, group.maxSelect));
        // Bold marks a rule that demands a choice: a minimum of 0 is plain, 1 or more is bold.
        rule.bold = group.minSelect >= 1;
        row << rule;
        // A group with no entry in the counts shows 0.
        row << DataCell(formatInteger(counts.value(group.id, 0)));
        row << DataCell::ofWidget([active = group.isActive] { return new ProductStatusCell(active); });
        row << DataCell::ofWidget([this, group, canManage] { return actionsCell(group, canManage); });
        return row;
    });
    m_table->setPage(
        controller.addonGroups().addonGroupsPage.value(), controller.addonGroups().addonGroupsTotal.value());
    renderEmptyState();
}

// Rebuilds the empty state only when its message or its button would differ. A manager with no
// search gives (false, true); typing a search gives (true, false), which swaps the message and
// drops the button. m_emptyFor starts without a value, so the first call goes through.
void AddonsTab::renderEmptyState()
{
    const bool forSearch = !m_controller->addonGroups().addonGroupsSearch.value().isEmpty();
    const bool withButton = !forSearch && canManageAddons();
    if (m_emptyFor == std::pair(forSearch, withButton)) {
        return;
    }
    m_emptyFor = std::pair(forSearch, withButton);
    AppButton* create = nullptr;
    if (withButton) {
        create = new AppButton(trKey(u"products.addonsTab.newGroup"_s));
        create->setGlyph(IconGlyph::add);
        create->setOnPressed([this] { openGroupForm(std::nullopt); });
    }
    m_table->setEmptyState(trKey(u"products.addonsTab.emptyTitle"_s),
        trKey(forSearch ? u"products.empty.messageSearch"_s : u"products.addonsTab.emptyMessage"_s), create);
}

QWidget* AddonsTab::cellWidget(int row, Column column) const
{
    QTableView* view = m_table->tableView();
    return view->indexWidget(view->model()->index(row, column));
}

QToolButton* AddonsTab::rowAction(int row, const QString& key) const
{
    // The holder is missing when the cell has no widget, hence the null check before searching it.
    QWidget* holder = cellWidget(row, actionsColumn);
    return holder ? holder->findChild<QToolButton*>(key) : nullptr;
}

} // namespace zavod
