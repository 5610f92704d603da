#pragma once

#include <QPointer>
#include <QProperty>
#include <QToolButton>

#include <vector>

class QMenu;

namespace zavod {

class DashboardController;

// The header's range menu: the range label on a calendar-marked outlined button, and the
// presets and "Custom range…" in its menu, the current one checked.
class DashboardRangePicker : public QToolButton {
    Q_OBJECT
public:
    explicit DashboardRangePicker(DashboardController& controller, QWidget* parent = nullptr);
    ~DashboardRangePicker() override;

    QMenu* rangeMenu() const { return m_menu; }

private:
    void refresh();

    QPointer<DashboardController> m_controller;
    QMenu* m_menu;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
