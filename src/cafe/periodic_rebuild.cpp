/*
 * Hands a builder the time elapsed since a start: the first shown() builds at once and starts the
 * timer, whose ticks then run the same rebuild(). The timer is either passed in or made here, and
 * both cases go through one weak pointer, which turns null if a passed-in timer is destroyed
 * first.
 */
#include "cafe/periodic_rebuild.h"

#include "core/clock.h"

#include <utility>

namespace zavod {

SystemRebuildTimer::SystemRebuildTimer(QObject* parent)
    : RebuildTimer(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &RebuildTimer::timeout);
}

void SystemRebuildTimer::start(std::chrono::milliseconds period)
{
    m_timer.start(period);
}

void SystemRebuildTimer::stop()
{
    m_timer.stop();
}

PeriodicRebuild::PeriodicRebuild(QObject* view, QDateTime start, Builder build, RebuildTimer* timer)
    : QObject(view)
    , m_start(std::move(start))
    , m_build(std::move(build))
{
    if (!timer) {
        m_ownTimer = std::make_unique<SystemRebuildTimer>();
        timer = m_ownTimer.get();
    }
    m_timer = timer;
    connect(timer, &RebuildTimer::timeout, this, &PeriodicRebuild::rebuild);
}

PeriodicRebuild::~PeriodicRebuild()
{
    if (m_timer) {
        m_timer->stop();
    }
}

void PeriodicRebuild::shown()
{
    if (m_shown) {
        return;
    }
    m_shown = true;
    rebuild();
    if (m_timer) {
        m_timer->start(kPeriod);
    }
}

bool PeriodicRebuild::isRunning() const
{
    return m_shown && m_timer && m_timer->isActive();
}

void PeriodicRebuild::rebuild()
{
    // A passed-in timer may tick before the view is shown; such ticks build nothing.
    if (!m_shown || !m_build) {
        return;
    }
    const qint64 ms = m_start.msecsTo(Clock::current().now());
    // A start 5 seconds ahead of the clock gives -5000, which reaches the builder as 0.
    m_build(std::chrono::milliseconds(std::max<qint64>(0, ms)));
}

} // namespace zavod
