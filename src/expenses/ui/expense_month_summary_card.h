#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zavod {

class ExpenseSummaryTile;
class ExpensesController;

// The month summary of the expenses screen: the month with buttons to step back and forth, then
// a sideways-scrolling row with the month's total and one tile per category, larger first.
class ExpenseMonthSummaryCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonthLabelWidth = 130;
    static constexpr int kTileGap = 12;

    explicit ExpenseMonthSummaryCard(ExpensesController& controller, QWidget* parent = nullptr);

    QLabel* monthLabel() const { return m_month; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QList<ExpenseSummaryTile*> tiles() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void updateArrows();

    QPointer<ExpensesController> m_controller;
    QLabel* m_month;
    QToolButton* m_previous;
    QToolButton* m_next;
    QWidget* m_row;
    QHBoxLayout* m_tiles;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
