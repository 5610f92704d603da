#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QStackedWidget;

namespace zavod {

class LoadingOverlay;
class MainLayout;
class SegmentedChoice;
class TableFloorView;
class TableSetupList;
class TablesController;

// The tables screen: for those who manage tables the floor/setup switch above the body, then the
// floor or the setup list, all under the loading overlay. Sets the controller's choosers to the
// screen's dialogs.
class TablesView : public QWidget {
    Q_OBJECT
public:
    explicit TablesView(TablesController& controller, QWidget* parent = nullptr);

    MainLayout* frame() const { return m_frame; }
    SegmentedChoice* tabSwitch() const { return m_switch; }
    TableFloorView* floor() const { return m_floor; }
    TableSetupList* setupList() const { return m_setup; }
    LoadingOverlay* overlay() const { return m_overlay; }
    bool showsSetup() const;

    void openQuickAdd();

private:
    void renderTab();

    QPointer<TablesController> m_controller;
    MainLayout* m_frame;
    SegmentedChoice* m_switch;
    QStackedWidget* m_stack;
    TableFloorView* m_floor;
    TableSetupList* m_setup;
    LoadingOverlay* m_overlay;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
