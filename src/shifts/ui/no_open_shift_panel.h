#pragma once

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace zavod {

class AppButton;
class ShiftsController;

// What the current-shift place shows while the signed-in user has no open shift: a word on it
// and the button that opens one.
class NoOpenShiftPanel : public QWidget {
    Q_OBJECT
public:
    explicit NoOpenShiftPanel(ShiftsController& controller, QWidget* parent = nullptr);

    AppButton* openButton() const { return m_open; }

private:
    void render();

    QPointer<ShiftsController> m_controller;
    AppButton* m_open;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
