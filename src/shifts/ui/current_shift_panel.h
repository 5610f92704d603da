#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

namespace zavod {

class NoOpenShiftPanel;
class OpenShiftPanel;
class ShiftsController;

// The top of the shifts screen: the open shift when the signed-in user has one, else the panel
// that offers to open one. Follows the controller.
class CurrentShiftPanel : public QWidget {
    Q_OBJECT
public:
    explicit CurrentShiftPanel(ShiftsController& controller, QWidget* parent = nullptr);

    NoOpenShiftPanel* noOpenShiftPanel() const { return m_none; }
    OpenShiftPanel* openShiftPanel() const { return m_open; }
    bool showsOpenShift() const;

private:
    void render();

    QPointer<ShiftsController> m_controller;
    NoOpenShiftPanel* m_none;
    OpenShiftPanel* m_open;
    QPropertyNotifier m_watch;
};

} // namespace zavod
