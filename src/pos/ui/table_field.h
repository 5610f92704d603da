#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace zavod {

class GuestsField;
class OrderActionsMenu;
class PeriodicRebuild;
class PosController;
class RebuildTimer;
class WaiterField;
struct Order;

// The dine-in part of the café header. Without a saved order, the button that opens the table
// chooser; with one, the table tile (which opens the chooser too), the short number with the
// table's status, the time open kept current, the order's actions, then its waiter and guests.
class TableField : public QWidget {
    Q_OBJECT
public:
    // `timer` drives the time open when given (tests); its own timer otherwise.
    TableField(PosController& controller, const std::optional<Order>& order, RebuildTimer* timer = nullptr,
        QWidget* parent = nullptr);

    // The chooser button without an order, the table tile with one.
    QAbstractButton* chooseButton() const { return m_choose; }
    QLabel* openForLabel() const { return m_openFor; }
    OrderActionsMenu* actionsMenu() const { return m_menu; }
    WaiterField* waiterField() const { return m_waiter; }
    GuestsField* guestsField() const { return m_guests; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<PosController> m_controller;
    QAbstractButton* m_choose = nullptr;
    QLabel* m_openFor = nullptr;
    OrderActionsMenu* m_menu = nullptr;
    WaiterField* m_waiter = nullptr;
    GuestsField* m_guests = nullptr;
    PeriodicRebuild* m_rebuild = nullptr;
};

} // namespace zavod
