/*
 * Builds the tables screen as a switch row above a stack of two pages, the floor and the setup
 * list, all inside a loading overlay. The controller's properties decide what shows: a click on
 * the switch only writes tabIndex, and the watch on it calls renderTab, which sets both switch and
 * stack. Requests from the two pages end in dialogs opened over this view. The controller is held
 * weakly, so each use after construction checks it first.
 */
#include "cafe/ui/tables_view.h"

#include "cafe/tables_controller.h"
#include "cafe/ui/table_choice_dialogs.h"
#include "cafe/ui/table_floor_view.h"
#include "cafe/ui/table_form_dialog.h"
#include "cafe/ui/table_setup_list.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

TablesView::TablesView(TablesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_switch = new SegmentedChoice(
        {{trKey(u"tables.floor"_s), IconGlyph::table}, {trKey(u"tables.setup"_s), IconGlyph::settings}});
    m_floor = new TableFloorView(controller);
    m_setup = new TableSetupList(controller);
    m_stack = new QStackedWidget;
    m_stack->addWidget(m_floor);
    m_stack->addWidget(m_setup);

    auto* inner = new QWidget;
    auto* switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(20, 16, 20, 0);
    switchRow->addWidget(m_switch);
    switchRow->addStretch(1);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(switchRow);
    column->addWidget(m_stack, 1);
    m_overlay = new LoadingOverlay(inner);

    m_frame = MainLayout::framePage(this, trKey(u"tables.title"_s), m_overlay);

    connect(m_switch, &SegmentedChoice::chosen, this, [this](int index) {
        if (m_controller) {
            m_controller->tabIndex = index;
        }
    });
    connect(m_floor, &TableFloorView::quickAddRequested, this, [this] { openQuickAdd(); });
    connect(m_setup, &TableSetupList::quickAddRequested, this, [this] { openQuickAdd(); });
    connect(m_setup, &TableSetupList::formRequested, this, [this](const std::optional<CafeTable>& table) {
        if (m_controller) {
            TableFormDialog::open(m_controller, table, this);
        }
    });

    // The choosers capture a QPointer instead of this, so one called after the view is gone gets a
    // null parent and not a dangling pointer.
    QPointer<TablesView> self(this);
    controller.setChoosers(
        [self](QList<CafeTable> free) { return chooseFreeTable(std::move(free), self.data()); },
        [self](QList<Waiter> waiters, std::optional<QString> current) {
            return chooseWaiter(std::move(waiters), std::move(current), self.data());
        });

    m_watches = onAnyChange({&controller.tabIndex, &controller.canManageTables}, [this] { renderTab(); });
    m_watches.push_back(controller.loading.addNotifier([this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->loading.value());
        }
    }));
    // addNotifier reports later changes only, so the present loading state is applied here by
    // hand.
    m_overlay->setLoading(controller.loading.value());
    renderTab();
}

bool TablesView::showsSetup() const
{
    // Asks the stack, not tabIndex: without the right to manage tables this is false even at
    // tabIndex 1.
    return m_stack->currentWidget() == m_setup;
}

void TablesView::renderTab()
{
    if (!m_controller) {
        return;
    }
    const bool manager = m_controller->canManageTables.value();
    const int tab = m_controller->tabIndex.value();
    m_switch->setVisible(manager);
    // Any index but 0 counts as setup, so a tabIndex of 2 selects segment 1.
    m_switch->setCurrentIndex(tab == 0 ? 0 : 1);
    // tabIndex is left untouched when the right is missing, so gaining the right later brings the
    // setup page back.
    m_stack->setCurrentWidget(manager && tab != 0 ? static_cast<QWidget*>(m_setup) : m_floor);
}

void TablesView::openQuickAdd()
{
    if (m_controller) {
        QuickAddTablesDialog::open(m_controller, this);
    }
}

} // namespace zavod
