#pragma once

class QWidget;

namespace zavod {

// Brings the main window to its starting geometry: out of full-screen, maximised or minimised
// state, 1280 x 800, centred on the screen that holds the pointer (or the primary screen),
// never smaller than 1024 x 700, titled "ZAVOD POS".
void configureWindow(QWidget& window);

// Shows the window as the active window and gives it focus. Start-up does not wait for it.
void showAndFocusWindow(QWidget& window);

} // namespace zavod
