#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;

namespace zavod {

class OrderCardRows;
class OrdersBoardController;
class OrdersTabBody;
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
    const OrderCardRows& rows() const { return *m_rows; }
    OrdersTabBody* body() const { return m_body; }

private:
    void render();
    void renderChips();

    QPointer<OrdersBoardController> m_controller;
    SearchField* m_search;
    QList<QAbstractButton*> m_chips;
    std::unique_ptr<OrderCardRows> m_rows;
    OrdersTabBody* m_body;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
