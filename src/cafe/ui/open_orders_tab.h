#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QStackedWidget;

namespace zavod {

class EmptyStateView;
class OrderCardRows;
class OrdersBoardController;
class OrdersTabList;
class SearchField;

// The open orders of the board: the search (in memory, nothing is read for it), the type
// chips with the number of open orders of each type, and the cards, or an empty state.
class OpenOrdersTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 260;

    explicit OpenOrdersTab(OrdersBoardController& controller, QWidget* parent = nullptr);
    ~OpenOrdersTab() override;

    SearchField* searchField() const { return m_search; }
    // "All types", then dine-in, takeaway and delivery.
    QAbstractButton* typeChip(int index) const;
    OrdersTabList* list() const { return m_list; }
    const OrderCardRows& rows() const { return *m_rows; }
    EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;

private:
    void render();
    void renderChips();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    QList<QAbstractButton*> m_chips;
    std::unique_ptr<OrderCardRows> m_rows;
    OrdersTabList* m_list;
    EmptyStateView* m_empty;
    QStackedWidget* m_stack;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
