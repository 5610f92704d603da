#include "core/debouncer.h"

#include <utility>

namespace zavod {

Debouncer::Debouncer(std::chrono::milliseconds delay)
    : m_delay(delay)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a search must never run before the quiet time.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // Moved out first: the action may call `run` again.
        std::function<void()> action = std::exchange(m_action, {});
        if (action) {
            action();
        }
    });
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(m_delay);
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_action = {};
}

} // namespace zavod
