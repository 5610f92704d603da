#include "platform/ui/qt_window_control.h"

namespace zavod {

QtWindowControl::QtWindowControl(QWidget* window)
    : m_window(window)
{
}

bool QtWindowControl::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void QtWindowControl::restore()
{
    if (m_window) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
}

void QtWindowControl::show()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

void QtWindowControl::focus()
{
    if (m_window) {
        m_window->activateWindow();
        m_window->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace zavod
