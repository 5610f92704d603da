#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QVBoxLayout;

namespace zavod {

class InventoryController;

// The stock count tab: the start panel with the history while no count runs, the count view while
// one does. The face is built anew whenever the current count comes or goes.
class StockCountTab : public QWidget {
    Q_OBJECT
public:
    explicit StockCountTab(InventoryController& controller, QWidget* parent = nullptr);

    // The start panel or the count view.
    QWidget* face() const { return m_face; }

private:
    void showFace();

    QPointer<InventoryController> m_controller;
    QVBoxLayout* m_slot;
    QWidget* m_face = nullptr;
    bool m_showsCount = false;
    QPropertyNotifier m_auditWatch;
};

} // namespace zavod
