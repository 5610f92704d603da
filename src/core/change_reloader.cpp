/*
 * Ties a bus subscription to a reload coroutine: each debounced delivery starts the reload
 * detached, until the subscription is stopped or replaced.
 */
#include "core/change_reloader.h"

#include "core/async.h"
#include "core/service_registry.h"

namespace zavod {

void ChangeReloader::follow(QObject* owner, QSet<DataDomain> domains, QString what, Reload reload)
{
    followEvents(owner, std::move(domains), std::move(what),
        [reload = std::move(reload)](const DataChangeEvent&) { return reload(); });
}

void ChangeReloader::followEvents(QObject* owner, QSet<DataDomain> domains, QString what, EventReload reload)
{
    // Comes before the bus lookup, so an earlier subscription is dropped even when no bus is
    // registered.
    stop();
    ChangeEventBus* bus = services().find<ChangeEventBus>();
    if (!bus) {
        return;
    }
    m_subscription = bus->on(std::move(domains));
    // With owner as the connection's context, Qt disconnects it when owner is destroyed, and no
    // further reload starts.
    QObject::connect(m_subscription.get(), &ChangeSubscription::delivered, owner,
        [what = std::move(what), reload = std::move(reload)](
            const DataChangeEvent& event) { runDetached(what, reload(event)); });
}

void ChangeReloader::stop()
{
    if (m_subscription) {
        m_subscription->cancel();
        m_subscription.reset();
    }
}

bool ChangeReloader::isFollowing() const
{
    return m_subscription && m_subscription->isActive();
}

} // namespace zavod
