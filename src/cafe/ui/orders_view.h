#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace zavod {

class CallsTab;
class LoadingOverlay;
class MainLayout;
class OpenOrdersTab;
class OrderHistoryTab;
class OrdersBoardController;
class SegmentedChoice;

// The orders board page: the switcher of its three tabs (the open one counting every open
// order), the tab chosen, the loading layer while the first load runs, and the detail dialog
// when the board has read an order to show.
class OrdersView : public QWidget {
    Q_OBJECT
public:
    explicit OrdersView(OrdersBoardController& controller, QWidget* parent = nullptr);
    ~OrdersView() override;

    MainLayout* frame() const { return m_frame; }
    SegmentedChoice* tabs() const { return m_tabs; }
    OpenOrdersTab* openTab() const { return m_open; }
    OrderHistoryTab* historyTab() const { return m_history; }
    CallsTab* callsTab() const { return m_calls; }
    LoadingOverlay* overlay() const { return m_overlay; }
    QWidget* currentTab() const;

private:
    void renderTab();
    void renderOpenCount();

    QPointer<OrdersBoardController> m_controller;
    MainLayout* m_frame;
    SegmentedChoice* m_tabs;
    QStackedWidget* m_stack;
    OpenOrdersTab* m_open;
    OrderHistoryTab* m_history;
    CallsTab* m_calls;
    LoadingOverlay* m_overlay;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
