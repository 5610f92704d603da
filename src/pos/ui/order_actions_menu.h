#pragma once

#include <QPointer>
#include <QToolButton>

class QAction;

namespace zavod {

class PosController;
struct Order;

// The saved order's menu in the café header: move to another table (dine-in orders only) and
// cancel the order.
class OrderActionsMenu : public QToolButton {
    Q_OBJECT
public:
    OrderActionsMenu(PosController& controller, const Order& order, QWidget* parent = nullptr);

    // Null for an order that is not at a table.
    QAction* moveAction() const { return m_move; }
    QAction* cancelAction() const { return m_cancel; }

private:
    QPointer<PosController> m_controller;
    QAction* m_move = nullptr;
    QAction* m_cancel = nullptr;
};

} // namespace zavod
