#pragma once

namespace zavod {

// The main window as the desktop shell lets the program move it: for bringing the till to the
// front when something needs the cashier. Each step may fail on a shell that refuses it; callers
// ignore such failures. UI thread only.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    // Shown and activated.
    virtual void show() = 0;
    virtual void focus() = 0;
};

} // namespace zavod
