#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace zavod {

// The window's first geometry on a screen whose free area is `available`: 1280 x 800 where that
// fits, else as much of the area as there is, centred and wholly inside it.
QRect startGeometry(const QRect& available);
// 1024 x 700, or the free area where the screen is smaller than that.
QSize startMinimumSize(const QRect& available);

// Brings the main window to its starting geometry: out of full-screen, maximised or minimised
// state, at startGeometry() of the screen that holds the pointer (or the primary screen), never
// smaller than startMinimumSize(), titled "ZAVOD POS".
void configureWindow(QWidget& window);

// Shows the window as the active window and gives it focus. Start-up does not wait for it.
void showAndFocusWindow(QWidget& window);

} // namespace zavod
