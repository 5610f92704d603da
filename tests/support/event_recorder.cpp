/*
 * Feeds either a bus's raw signal or a debounced subscription into the same `record`. The
 * connections hang on `m_context`, a plain QObject renewed by each `listen`, so deleting it cuts
 * them while the recorded events stay readable.
 */
#include "support/event_recorder.h"

namespace zavod::test {

void EventRecorder::listen(ChangeEventBus& bus)
{
    stop();
    clear();
    m_context = std::make_unique<QObject>();
    m_clock.start();
    QObject::connect(&bus, &ChangeEventBus::changed, m_context.get(),
        [this](const DataChangeEvent& event) { record(event); });
}

void EventRecorder::listen(ChangeEventBus& bus, QSet<DataDomain> domains)
{
    stop();
    clear();
    m_context = std::make_unique<QObject>();
    m_subscription = bus.on(std::move(domains));
    m_clock.start();
    QObject::connect(m_subscription.get(), &ChangeSubscription::delivered, m_context.get(),
        [this](const DataChangeEvent& event) { record(event); });
    QObject::connect(
        m_subscription.get(), &ChangeSubscription::ended, m_context.get(), [this] { m_ended = true; });
}

void EventRecorder::stop()
{
    // With the context gone too, no callback can reach this recorder afterwards.
    m_subscription.reset();
    m_context.reset();
}

QList<DataChangeEvent> EventRecorder::of(DataDomain domain) const
{
    QList<DataChangeEvent> found;
    for (const DataChangeEvent& event : m_events) {
        if (event.domain == domain) {
            found.append(event);
        }
    }
    return found;
}

void EventRecorder::clear()
{
    m_events.clear();
    m_times.clear();
    m_ended = false;
}

void EventRecorder::record(const DataChangeEvent& event)
{
    // Both lists grow together, so `m_times[i]` belongs to `m_events[i]`.
    m_events.append(event);
    m_times.append(m_clock.elapsed());
}

} // namespace zavod::test
