#pragma once

#include "platform/window_control.h"

#include <QPointer>
#include <QWidget>

namespace zavod {

// The main window through Qt: restored from the task bar, shown, raised and activated.
class QtWindowControl final : public WindowControl {
public:
    explicit QtWindowControl(QWidget* window);
    bool isMinimized() const override;
    void restore() override;
    void show() override;
    void focus() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace zavod
