#pragma once

#include "core/debouncer.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace zavod {

class CategoryValuationTable;
class EmptyStateView;
class InventoryController;
class StatCard;
class StatCardGrid;

// What the active stock is worth: four cards (cost, retail, potential profit, units) over the
// values by category, or the empty state when there is no active stock. Shows "—" on every card
// until the first load.
class StockValuationTab : public QWidget {
    Q_OBJECT
public:
    // Four cards a row above this width of the card area, two at or below it.
    static constexpr int kFourCardsAbove = 900;

    explicit StockValuationTab(InventoryController& controller, QWidget* parent = nullptr);

    static int cardsPerRow(int width);

    StatCardGrid* cardGrid() const { return m_grid; }
    StatCard* costCard() const { return m_cost; }
    StatCard* retailCard() const { return m_retail; }
    StatCard* profitCard() const { return m_profit; }
    StatCard* unitsCard() const { return m_units; }
    // None while there are no category values to show.
    CategoryValuationTable* categoryTable() const { return m_table; }
    EmptyStateView* emptyState() const { return m_empty; }

private:
    void scheduleRender();
    void render();

    QPointer<InventoryController> m_controller;
    StatCardGrid* m_grid;
    StatCard* m_cost;
    StatCard* m_retail;
    StatCard* m_profit;
    StatCard* m_units;
    QVBoxLayout* m_categorySlot;
    CategoryValuationTable* m_table = nullptr;
    EmptyStateView* m_empty;
    std::vector<QPropertyNotifier> m_watches;
    // A load sets the totals and then the categories: they are drawn once.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
