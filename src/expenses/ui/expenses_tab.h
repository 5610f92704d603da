#pragma once

#include "core/debouncer.h"
#include "expenses/expense.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppDataTable;
class ExpenseFilterBar;
class ExpenseMonthSummaryCard;
class ExpensesController;

// The first tab of the expenses screen: the month summary, the filters and one page of expenses
// with, for those who manage expenses, an edit and a delete button on each row.
class ExpensesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kActionsColumnWidth = 88;
    static constexpr int kMinimumTableWidth = 860;

    explicit ExpensesTab(ExpensesController& controller, QWidget* parent = nullptr);

    ExpenseMonthSummaryCard* summaryCard() const { return m_summary; }
    ExpenseFilterBar* filterBar() const { return m_filters; }
    AppDataTable* table() const { return m_table; }

private:
    void scheduleRender();
    void render();
    QWidget* rowActions(const Expense& expense);

    QPointer<ExpensesController> m_controller;
    ExpenseMonthSummaryCard* m_summary;
    ExpenseFilterBar* m_filters;
    AppDataTable* m_table;
    std::vector<QPropertyNotifier> m_watches;
    // A reload changes rows, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
