/*
 * Works out the window's first frame from the free area of one screen and applies it.
 * configureWindow finds the screen, passes its free area to the two geometry functions, which
 * touch no window themselves, and applies their results. showAndFocusWindow is a separate step
 * that brings the window forward.
 */
#include "app/window_setup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

QRect startGeometry(const QRect& available)
{
    if (!available.isValid()) {
        return QRect(QPoint(0, 0), kStartSize);
    }
    // A 1920 x 1040 area keeps the full 1280 x 800; a 1100 x 600 area cuts the frame to 1100 x
    // 600.
    QRect frame(QPoint(0, 0), kStartSize.boundedTo(available.size()));
    frame.moveCenter(available.center());
    // Centring an odd remainder may leave the frame a pixel outside.
    if (frame.right() > available.right()) {
        frame.moveRight(available.right());
    }
    if (frame.bottom() > available.bottom()) {
        frame.moveBottom(available.bottom());
    }
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame;
}

QSize startMinimumSize(const QRect& available)
{
    return available.isValid() ? kMinimumSize.boundedTo(available.size()) : kMinimumSize;
}

void configureWindow(QWidget& window)
{
    Qt::WindowStates state = window.windowState();
    state &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    window.setWindowState(state);

    QScreen* screen = screenUnderPointer();
    // With no screen the rectangle stays invalid, so both geometry functions return their fixed
    // sizes and the window is not moved.
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect frame = startGeometry(area);
    window.setMinimumSize(startMinimumSize(area));
    window.resize(frame.size());
    if (screen) {
        window.move(frame.topLeft());
    }
    window.setWindowTitle(u"ZAVOD POS"_s);
}

void showAndFocusWindow(QWidget& window)
{
    // show() alone would leave a minimised window minimised.
    if (window.isMinimized()) {
        window.showNormal();
    }
    window.show();
    window.raise();
    window.activateWindow();
    window.setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace zavod
