/*
 * Carries change notifications from writers to listeners and debounces them per listener. An
 * emitted event reaches each subscription synchronously, passes its domain filter and waits as the
 * single pending event until the timer fires and it is delivered. A pause holds events at two
 * points, on arrival and when a delivery falls due, and resuming releases the due ones first.
 * Closing the bus pushes out what is pending, then ends each active subscription, later for a
 * paused one.
 */
#include "core/change_event_bus.h"

#include "core/service_registry.h"

#include <QDebug>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

QString dataDomainName(DataDomain domain)
{
    // Indexed by the enum's numeric value, so the order must match DataDomain exactly: waiters is
    // 16 and picks the seventeenth entry. A domain added to the enum without a name here would
    // read past the array.
    static const char* const names[] = {
        "products",
        "categories",
        "sales",
        "returns",
        "heldOrders",
        "customers",
        "suppliers",
        "purchases",
        "expenses",
        "stock",
        "shifts",
        "users",
        "settings",
        "audit",
        "tables",
        "orders",
        "waiters",
        "calls",
    };
    return u"DataDomain."_s + QString::fromLatin1(names[static_cast<int>(domain)]);
}

ChangeSubscription::ChangeSubscription(ChangeEventBus& bus, QSet<DataDomain> domains)
    : m_bus(&bus)
    , m_domains(std::move(domains))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(bus.debounceInterval());
    connect(&m_timer, &QTimer::timeout, this, &ChangeSubscription::timerFired);
    m_busConnections = {
        connect(&bus, &ChangeEventBus::changed, this, &ChangeSubscription::receive),
        connect(&bus, &ChangeEventBus::closed, this, &ChangeSubscription::busClosed),
    };
}

void ChangeSubscription::receive(const DataChangeEvent& event)
{
    if (!isActive() || !m_domains.contains(event.domain)) {
        return;
    }
    if (m_paused) {
        m_heldIncoming.append(event);
        return;
    }
    accept(event);
}

void ChangeSubscription::accept(const DataChangeEvent& event)
{
    // Only the latest event is kept and each arrival restarts the timer. With 150 ms, events at 0,
    // 100 and 200 ms give one delivery at about 350 ms, carrying the third.
    m_pending = event;
    if (m_bus) {
        m_timer.setInterval(m_bus->debounceInterval());
    }
    m_timer.start();
}

void ChangeSubscription::flush()
{
    m_timer.stop();
    timerFired();
}

void ChangeSubscription::timerFired()
{
    if (!m_pending || !isActive()) {
        return;
    }
    // Copied and cleared before delivery, so an event that a listener emits in response becomes a
    // new pending one instead of being wiped afterwards.
    const DataChangeEvent event = *m_pending;
    m_pending.reset();
    deliver(event);
}

void ChangeSubscription::deliver(const DataChangeEvent& event)
{
    // Pausing leaves the timer running, so an event accepted before the pause can fall due during
    // it and is parked here.
    if (m_paused) {
        m_heldOutgoing.append(event);
        return;
    }
    Q_EMIT delivered(event);
}

void ChangeSubscription::busClosed()
{
    if (!isActive()) {
        return;
    }
    m_timer.stop();
    // The pending event goes out at once; events held by a pause still come first on resume.
    for (const DataChangeEvent& held : std::as_const(m_heldIncoming)) {
        // Collapses the held events as a debounce would: the last one replaces any earlier pending
        // event.
        m_pending = held;
    }
    m_heldIncoming.clear();
    if (m_pending) {
        const DataChangeEvent event = *m_pending;
        m_pending.reset();
        deliver(event);
    }
    if (m_paused) {
        // The end is put off until resume, so that a paused listener still hears its held
        // deliveries before ended().
        m_endPending = true;
        return;
    }
    m_ended = true;
    Q_EMIT ended();
}

void ChangeSubscription::pause()
{
    m_paused = true;
}

void ChangeSubscription::resume()
{
    if (!m_paused) {
        return;
    }
    m_paused = false;
    const QList<DataChangeEvent> outgoing = std::exchange(m_heldOutgoing, {});
    for (const DataChangeEvent& event : outgoing) {
        if (m_cancelled || m_paused) {
            return;
        }
        Q_EMIT delivered(event);
    }
    if (m_endPending) {
        m_endPending = false;
        m_ended = true;
        Q_EMIT ended();
        return;
    }
    // These never went through the debounce, so they do now: a whole pause's worth becomes one
    // delivery, a quiet interval after resuming.
    const QList<DataChangeEvent> incoming = std::exchange(m_heldIncoming, {});
    for (const DataChangeEvent& event : incoming) {
        accept(event);
    }
}

void ChangeSubscription::cancel()
{
    m_cancelled = true;
    m_timer.stop();
    m_pending.reset();
    m_heldIncoming.clear();
    m_heldOutgoing.clear();
    for (const QMetaObject::Connection& connection : std::as_const(m_busConnections)) {
        disconnect(connection);
    }
}

void ChangeEventBus::emitChange(
    DataDomain domain, const QString& action, const std::optional<QString>& entityId) noexcept
{
    if (m_closed) {
        return;
    }
    try {
        Q_EMIT changed(DataChangeEvent{domain, action, entityId});
    } catch (const std::exception& e) {
        qWarning().noquote() << u"ChangeEventBus.emit failed: "_s + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << u"ChangeEventBus.emit failed"_s;
    }
}

std::unique_ptr<ChangeSubscription> ChangeEventBus::on(QSet<DataDomain> domains)
{
    std::unique_ptr<ChangeSubscription> subscription(new ChangeSubscription(*this, std::move(domains)));
    // A listener added after the close gets no closed() signal, so it starts out ended and
    // isActive() is false at once.
    if (m_closed) {
        subscription->m_ended = true;
    }
    // Destroyed subscriptions leave null pointers behind; they are swept out here so the list
    // doesn't grow with every screen opened.
    m_subscriptions.removeAll(nullptr);
    m_subscriptions.append(subscription.get());
    return subscription;
}

void ChangeEventBus::setDebounceInterval(std::chrono::milliseconds interval)
{
    m_debounceInterval = std::max(interval, std::chrono::milliseconds(0));
}

void ChangeEventBus::flush()
{
    // Only what is pending now; a listener may destroy itself or others when it hears of an event.
    QList<QPointer<ChangeSubscription>> due;
    for (const QPointer<ChangeSubscription>& listener : std::as_const(m_subscriptions)) {
        if (listener && listener->m_timer.isActive()) {
            due.append(listener);
        }
    }
    for (const QPointer<ChangeSubscription>& listener : std::as_const(due)) {
        if (listener) {
            listener->flush();
        }
    }
}

void ChangeEventBus::close()
{
    if (m_closed) {
        return;
    }
    // Set before the signal, so that events listeners emit while hearing their last delivery are
    // dropped and a nested close returns early.
    m_closed = true;
    Q_EMIT closed();
}

void emitDataChange(DataDomain domain, const QString& action, const std::optional<QString>& entityId) noexcept
{
    // The function is noexcept, so an exception escaping the registry lookup would terminate the
    // program.
    try {
        if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
            bus->emitChange(domain, action, entityId);
        }
    } catch (...) {
        // A committed write must never be reported as failed because of its event.
    }
}

} // namespace zavod
