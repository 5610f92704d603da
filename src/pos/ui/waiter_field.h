#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;

namespace zavod {

class PosController;
struct Order;

// The saved order's waiter: a dense drop-down of "no waiter" and the active waiters by full name.
// It shows the order's waiter while he is in the list, "no waiter" otherwise (a waiter
// deactivated while assigned is no longer listed). Built for one state of the order; the header
// builds a new one when the order or the waiters change, so it never shows a stale choice.
class WaiterField : public QWidget {
    Q_OBJECT
public:
    WaiterField(PosController& controller, const Order& order, QWidget* parent = nullptr);

    QComboBox* choice() const { return m_choice; }

private:
    QPointer<PosController> m_controller;
    QComboBox* m_choice;
};

} // namespace zavod
