#pragma once

#include "inventory/inventory_tab.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

class QVBoxLayout;

namespace zavod {

class InventoryController;
class InventoryTabStrip;
class MainLayout;

// The inventory screen: the strip of seven tabs over the current tab's body, which is built anew
// whenever the tab changes, so that a form left and come back to starts empty.
class InventoryPage : public QWidget {
    Q_OBJECT
public:
    explicit InventoryPage(InventoryController& controller, QWidget* parent = nullptr);

    MainLayout* frame() const { return m_frame; }
    InventoryTabStrip* tabStrip() const { return m_strip; }
    // The current tab's body.
    QWidget* body() const { return m_body; }
    InventoryTab shownTab() const { return m_shown; }

private:
    void showTab(InventoryTab tab);

    QPointer<InventoryController> m_controller;
    MainLayout* m_frame;
    InventoryTabStrip* m_strip;
    QVBoxLayout* m_bodySlot;
    QWidget* m_body = nullptr;
    InventoryTab m_shown = InventoryTab::movements;
    QPropertyNotifier m_tabWatch;
};

} // namespace zavod
