#pragma once

#include "expenses/expense.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace zavod {

class AutoDirectionText;
class ExpensesController;

// One active category in the categories tab: its name and, for those who manage expenses, the
// rename and deactivate buttons.
class ExpenseCategoryRow : public QWidget {
    Q_OBJECT
public:
    ExpenseCategoryRow(
        ExpensesController& controller, ExpenseCategory category, bool canManage, QWidget* parent = nullptr);

    const ExpenseCategory& category() const { return m_category; }
    // Null for those who may not manage expenses.
    QToolButton* renameButton() const { return m_rename; }
    QToolButton* deactivateButton() const { return m_deactivate; }

private:
    QPointer<ExpensesController> m_controller;
    ExpenseCategory m_category;
    QToolButton* m_rename = nullptr;
    QToolButton* m_deactivate = nullptr;
};

} // namespace zavod
