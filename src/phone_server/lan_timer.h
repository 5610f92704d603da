#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace zavod {

// A timer of the phone server's pushes and refreshes: a QTimer in the program, one driven by a
// fake clock in tests.
class LanTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // (Re)starts it: it fires `delay` from now, and again every `delay` when it repeats.
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void fired();
};

using LanTimerFactory = std::function<std::unique_ptr<LanTimer>(bool repeating)>;

class SystemLanTimer final : public LanTimer {
    Q_OBJECT
public:
    explicit SystemLanTimer(bool repeating);

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

std::unique_ptr<LanTimer> makeSystemLanTimer(bool repeating);

} // namespace zavod
