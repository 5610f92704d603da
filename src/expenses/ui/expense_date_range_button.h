#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QToolButton;

namespace zavod {

class AppButton;
class ExpensesController;

// The date range of the expense list: a button that shows the range (or asks for one) and opens
// the range picker, and, while a range is set, a button that clears it.
class ExpenseDateRangeButton : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseDateRangeButton(ExpensesController& controller, QWidget* parent = nullptr);

    AppButton* pickButton() const { return m_pick; }
    QToolButton* clearButton() const { return m_clear; }

private:
    void render();

    QPointer<ExpensesController> m_controller;
    AppButton* m_pick;
    QToolButton* m_clear;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
