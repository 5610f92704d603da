#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace zavod {

// One pending action that runs after a quiet time: every `run` replaces the pending action and
// restarts the wait, so a burst of calls runs once, after the last. Destroying the debouncer
// drops what is pending. UI thread only.
class Debouncer {
public:
    explicit Debouncer(std::chrono::milliseconds delay);
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void run(std::function<void()> action);
    void cancel();
    bool isPending() const { return m_timer.isActive(); }
    std::chrono::milliseconds delay() const { return m_delay; }

private:
    std::chrono::milliseconds m_delay;
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace zavod
