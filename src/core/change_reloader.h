#pragma once

#include "core/change_event_bus.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zavod {

// Reloads a screen whenever its data changes: follows `ChangeEventBus::on(domains)` and runs the
// reload on each (debounced) delivery. A member of its controller, so that the subscription is
// cancelled with the controller, or earlier by `stop`. UI thread only.
class ChangeReloader {
public:
    using Reload = std::function<QCoro::Task<>()>;
    // A reload that needs to know what changed: the last event of each debounced burst.
    using EventReload = std::function<QCoro::Task<>(DataChangeEvent)>;

    ChangeReloader() = default;
    ChangeReloader(const ChangeReloader&) = delete;
    ChangeReloader& operator=(const ChangeReloader&) = delete;

    // Follows `domains` on the registered bus (without one nothing is followed). Each delivery
    // runs `reload` detached while `owner` lives; a failure it ends with is logged as
    // "<what> failed: …". Following again replaces the earlier subscription.
    void follow(QObject* owner, QSet<DataDomain> domains, QString what, Reload reload);
    // As `follow`, handing each delivery's event to `reload`.
    void followEvents(QObject* owner, QSet<DataDomain> domains, QString what, EventReload reload);
    // Cancels the subscription: a delivery already due is dropped.
    void stop();
    bool isFollowing() const;

private:
    std::unique_ptr<ChangeSubscription> m_subscription;
};

} // namespace zavod
