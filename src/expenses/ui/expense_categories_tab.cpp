/*
 * Shows the controller's categories as a column of rows, or an empty-state view when there are
 * none, under a header with the button for a new category. Changes to the categories or to the
 * user's permission schedule a full rebuild of the rows, while the loading flag drives only the
 * overlay. Nothing here edits the list after a write: the rows change when the controller's
 * properties do.
 */
#include "expenses/ui/expense_categories_tab.h"

#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/category_name_dialog.h"
#include "expenses/ui/expense_category_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

ExpenseCategoriesTab::ExpenseCategoriesTab(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    auto* title = new QLabel(trKey(u"expenses.expenseCategories"_s));
    title->setFont(activeTheme().font(16, QFont::DemiBold));
    m_newCategory = new AppButton(trKey(u"expenses.newCategory"_s), AppButtonVariant::secondary);
    m_newCategory->setGlyph(IconGlyph::add);
    // The guarded pointer is tested at each press, because the tab does not own the controller and
    // may outlast it.
    m_newCategory->setOnPressed([this] {
        if (m_controller) {
            showCategoryNameDialog(m_controller, trKey(u"expenses.newCategoryTitle"_s),
                trKey(u"expenses.create"_s), CategoryNameDialog::createSubmit(m_controller), QString(), this);
        }
    });
    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_newCategory);

    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_empty = new EmptyStateView(IconGlyph::inbox, trKey(u"expenses.noCategoriesTitle"_s));
    m_empty->setMessage(trKey(u"expenses.noCategoriesMessage"_s));
    m_stack = new QStackedWidget;
    // The order of these two pages matters: render() selects the list as index 0 and the empty
    // state as index 1.
    m_stack->addWidget(new ScrollPanel(m_list));
    m_stack->addWidget(m_empty);
    m_overlay = new LoadingOverlay(m_stack);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(m_overlay, 1);

    // This assignment must come before the push_back below, since it replaces the whole vector and
    // would drop a notifier added earlier.
    m_watches
        = onAnyChange({&controller.categories, &controller.canManageExpenses}, [this] { scheduleRender(); });
    m_watches.push_back(controller.loadingCategories.addNotifier([this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->loadingCategories.value());
        }
    }));
    // A notifier runs only on later changes, so the present loading state and rows are applied
    // once by hand.
    m_overlay->setLoading(controller.loadingCategories.value());
    render();
}

QList<ExpenseCategoryRow*> ExpenseCategoriesTab::rows() const
{
    // The type filter leaves out the dividers, which are direct children of the list too.
    return m_list->findChildren<ExpenseCategoryRow*>(Qt::FindDirectChildrenOnly);
}

// Property changes come through here, not straight to render(), so the rows are not deleted and
// rebuilt inside the notifier of the property that changed.
void ExpenseCategoriesTab::scheduleRender()
{
    m_render.run([this] { render(); });
}

void ExpenseCategoriesTab::render()
{
    if (!m_controller) {
        return;
    }
    const bool canManage = m_controller->canManageExpenses.value();
    m_newCategory->setVisible(canManage);
    // Taking an item out of the layout leaves its widget a child of the list, so both are deleted.
    // The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ExpenseCategory> categories = m_controller->categories.value();
    // Dividers go only between rows: three categories give row, divider, row, divider, row.
    for (int i = 0; i < categories.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            setStyleRole(divider, u"divider"_s);
            m_rows->addWidget(divider);
        }
        m_rows->addWidget(new ExpenseCategoryRow(*m_controller, categories[i], canManage));
    }
    // Takes the spare height so that the rows stay at the top; the loop above removed the previous
    // one.
    m_rows->addStretch(1);
    m_stack->setCurrentIndex(categories.isEmpty() ? 1 : 0);
}

} // namespace zavod
