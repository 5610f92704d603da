#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QTabWidget;

namespace zavod {

class AppButton;
class ExpenseCategoriesTab;
class ExpensesController;
class ExpensesTab;

// The expenses screen: "Add expense" in the header for those who manage expenses, and two tabs,
// the expenses with their month summary and the categories.
class ExpensesView : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesView(ExpensesController& controller, QWidget* parent = nullptr);

    AppButton* addButton() const { return m_add; }
    QTabWidget* tabs() const { return m_tabs; }
    ExpensesTab* expensesTab() const { return m_expenses; }
    ExpenseCategoriesTab* categoriesTab() const { return m_categories; }

private:
    QPointer<ExpensesController> m_controller;
    AppButton* m_add;
    QTabWidget* m_tabs;
    ExpensesTab* m_expenses;
    ExpenseCategoriesTab* m_categories;
    QPropertyNotifier m_permissionWatch;
};

} // namespace zavod
