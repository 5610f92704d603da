#include "app/window_setup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kStartSize(1280, 800);
constexpr QSize kMinimumSize(1024, 700);

QScreen* screenUnderPointer()
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

void configureWindow(QWidget& window)
{
    Qt::WindowStates state = window.windowState();
    state &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    window.setWindowState(state);

    window.resize(kStartSize);
    if (QScreen* screen = screenUnderPointer()) {
        const QRect area = screen->availableGeometry();
        QRect frame(QPoint(0, 0), kStartSize);
        frame.moveCenter(area.center());
        window.move(frame.topLeft());
    }
    window.setMinimumSize(kMinimumSize);
    window.setWindowTitle(u"ZAVOD POS"_s);
}

void showAndFocusWindow(QWidget& window)
{
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace zavod
