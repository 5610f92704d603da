#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace zavod {

enum class DataDomain {
    products,
    categories,
    sales,
    returns,
    heldOrders,
    customers,
    suppliers,
    purchases,
    expenses,
    stock,
    shifts,
    users,
    settings,
    audit,
    tables,
    orders,
    waiters,
    calls,
};

inline size_t qHash(DataDomain domain, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(domain), seed);
}

// "DataDomain.products"
QString dataDomainName(DataDomain domain);

struct DataChangeEvent {
    DataDomain domain = DataDomain::products;
    QString action; // entity.verb, as in the audit trail
    std::optional<QString> entityId;

    bool operator==(const DataChangeEvent&) const = default;
};

class ChangeEventBus;

// One listener of `ChangeEventBus::on`: the events of its domains, debounced so that a burst closer
// together than the bus's debounce interval (150 ms unless changed) is delivered once, as its last
// event. Destroying or cancelling it drops the pending event.
class ChangeSubscription : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 150;

    void pause();
    void resume();
    void cancel();
    bool isPaused() const { return m_paused; }
    bool isActive() const { return !m_cancelled && !m_ended; }

Q_SIGNALS:
    void delivered(const zavod::DataChangeEvent& event);
    // The bus closed; nothing follows.
    void ended();

private:
    friend class ChangeEventBus;
    ChangeSubscription(ChangeEventBus& bus, QSet<DataDomain> domains);

    void receive(const DataChangeEvent& event);
    void accept(const DataChangeEvent& event);
    void timerFired();
    void flush();
    void busClosed();
    void deliver(const DataChangeEvent& event);

    QPointer<ChangeEventBus> m_bus;
    QSet<DataDomain> m_domains;
    QList<QMetaObject::Connection> m_busConnections;
    QTimer m_timer;
    std::optional<DataChangeEvent> m_pending;
    QList<DataChangeEvent> m_heldIncoming; // bus events that arrived while paused
    QList<DataChangeEvent> m_heldOutgoing; // deliveries that fell due while paused
    bool m_paused = false;
    bool m_cancelled = false;
    bool m_ended = false;
    bool m_endPending = false;
};

// The in-process stream of change notifications: repositories and services announce what they
// wrote, screens and services listen. Carries no data, only (domain, action, id). UI thread only.
class ChangeEventBus : public QObject {
    Q_OBJECT
public:
    ChangeEventBus() = default;

    // Adds the event to the stream unless the bus is closed. Never throws.
    void emitChange(DataDomain domain, const QString& action,
        const std::optional<QString>& entityId = std::nullopt) noexcept;

    // A new debounced listener of `domains`. The caller owns it and keeps it until it closes.
    std::unique_ptr<ChangeSubscription> on(QSet<DataDomain> domains);

    // The quiet time a burst needs before its listeners hear of it; applies from the next event
    // each listener receives. Zero still coalesces what is emitted within one pass of the event loop.
    std::chrono::milliseconds debounceInterval() const { return m_debounceInterval; }
    void setDebounceInterval(std::chrono::milliseconds interval);

    // Delivers every pending debounced event now instead of at the end of its quiet time, as if
    // the time had passed (a paused listener keeps its event for its resume). Events that the
    // listeners emit while hearing of them wait for their own quiet time.
    void flush();

    void close();
    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // The raw stream: every event, undebounced, in emission order.
    void changed(const zavod::DataChangeEvent& event);
    void closed();

private:
    std::chrono::milliseconds m_debounceInterval{ChangeSubscription::kDebounceMs};
    QList<QPointer<ChangeSubscription>> m_subscriptions;
    bool m_closed = false;
};

// What every repository and service calls after a write: emits on the registered bus, or does
// nothing when there is none. Never throws, so a committed write is never reported as failed.
void emitDataChange(
    DataDomain domain, const QString& action, const std::optional<QString>& entityId = std::nullopt) noexcept;

} // namespace zavod

Q_DECLARE_METATYPE(zavod::DataChangeEvent)
