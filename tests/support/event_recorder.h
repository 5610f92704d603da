#pragma once

#include "core/change_event_bus.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>

namespace zavod::test {

// Records the change events a bus carries: its raw stream (every event, in emission order), or
// what one debounced listener of some domains is delivered, with the time each one arrived. Acts
// as the list of what it recorded.
class EventRecorder {
public:
    EventRecorder() = default;
    // The raw stream of `bus`.
    explicit EventRecorder(ChangeEventBus& bus) { listen(bus); }
    // What a listener of `domains` on `bus` is delivered.
    EventRecorder(ChangeEventBus& bus, QSet<DataDomain> domains) { listen(bus, std::move(domains)); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Starts recording, forgetting what an earlier listen recorded and stopping that listen.
    void listen(ChangeEventBus& bus);
    void listen(ChangeEventBus& bus, QSet<DataDomain> domains);
    void stop();

    const QList<DataChangeEvent>& events() const { return m_events; }
    // The recorded events of one domain, in order.
    QList<DataChangeEvent> of(DataDomain domain) const;
    // Milliseconds from `listen` to each event's arrival, one per event.
    const QList<qint64>& times() const { return m_times; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // The debounced listener, when there is one.
    ChangeSubscription* subscription() const { return m_subscription.get(); }
    // Whether the listener was told that its bus closed.
    bool ended() const { return m_ended; }

    qsizetype size() const { return m_events.size(); }
    bool isEmpty() const { return m_events.isEmpty(); }
    const DataChangeEvent& first() const { return m_events.first(); }
    const DataChangeEvent& last() const { return m_events.last(); }
    const DataChangeEvent& operator[](qsizetype i) const { return m_events[i]; }
    QList<DataChangeEvent>::const_iterator begin() const { return m_events.begin(); }
    QList<DataChangeEvent>::const_iterator end() const { return m_events.end(); }
    void clear();

private:
    void record(const DataChangeEvent& event);

    std::unique_ptr<QObject> m_context;
    std::unique_ptr<ChangeSubscription> m_subscription;
    QElapsedTimer m_clock;
    QList<DataChangeEvent> m_events;
    QList<qint64> m_times;
    bool m_ended = false;
};

} // namespace zavod::test
