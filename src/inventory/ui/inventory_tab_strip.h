#pragma once

#include "inventory/inventory_tab.h"

#include <QPointer>
#include <QProperty>
#include <QScrollArea>

#include <vector>

namespace zavod {

class InventoryController;
class InventoryTabButton;

// The row of the inventory screen's seven tabs, in their order, scrolling sideways when the
// window is narrow. The current tab is filled; tapping another switches to it.
class InventoryTabStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit InventoryTabStrip(InventoryController& controller, QWidget* parent = nullptr);

    // The button of `tab`.
    InventoryTabButton* button(InventoryTab tab) const;
    static const std::vector<InventoryTab>& tabs();

private:
    void render();

    QPointer<InventoryController> m_controller;
    std::vector<InventoryTabButton*> m_buttons;
    QPropertyNotifier m_tabWatch;
};

} // namespace zavod
