#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QComboBox;

namespace zavod {

class ExpenseDateRangeButton;
class ExpensesController;

// What narrows the expense list besides the search: the category (all, or one of the active
// categories by name) and the date range.
class ExpenseFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCategoryWidth = 220;

    explicit ExpenseFilterBar(ExpensesController& controller, QWidget* parent = nullptr);

    QComboBox* categoryChoice() const { return m_category; }
    ExpenseDateRangeButton* rangeButton() const { return m_range; }

private:
    void renderCategories();

    QPointer<ExpensesController> m_controller;
    QComboBox* m_category;
    ExpenseDateRangeButton* m_range;
    std::vector<QPropertyNotifier> m_watches;
    bool m_rendering = false;
};

} // namespace zavod
