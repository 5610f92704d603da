/*
 * Assembles the expenses screen: two tabs sharing one controller inside the main layout, with an
 * add button in its header. The button follows the controller's manage permission, and pressing it
 * opens the expense dialog without an expense, which makes it a new one.
 */
#include "expenses/ui/expenses_view.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/expense_categories_tab.h"
#include "expenses/ui/expense_dialog.h"
#include "expenses/ui/expenses_tab.h"
#include "navigation/ui/main_layout.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

ExpensesView::ExpensesView(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_add = new AppButton(trKey(u"expenses.addExpense"_s));
    m_add->setGlyph(IconGlyph::add);
    m_add->setOnPressed([this] {
        if (m_controller) {
            openExpenseDialog(m_controller, std::nullopt, this);
        }
    });
    // Sets the state at the start; the notifier below is called only when the permission changes
    // afterwards, for instance when it is withdrawn while the screen is open.
    m_add->setVisible(controller.canManageExpenses.value());
    m_permissionWatch = controller.canManageExpenses.addNotifier([this] {
        if (m_controller) {
            m_add->setVisible(m_controller->canManageExpenses.value());
        }
    });

    m_expenses = new ExpensesTab(controller);
    m_categories = new ExpenseCategoriesTab(controller);
    m_tabs = new QTabWidget;
    m_tabs->addTab(m_expenses, trKey(u"expenses.tabExpenses"_s));
    m_tabs->addTab(m_categories, trKey(u"expenses.tabCategories"_s));
    m_tabs->setCurrentIndex(0);
    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    // Has the style draw this plain widget's background, which the page role needs in order to
    // show.
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(m_tabs);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"expenses.title"_s), body, {m_add}));
}

} // namespace zavod
