/*
 * Writes the state of a logged call: updateStatus changes the row inside a transaction the caller
 * already holds, and markHandled opens its own write around it and announces the change.
 */
#include "phone_server/call_log_repository.h"

#include "core/actor.h"
#include "core/change_event_bus.h"

#include <QVariantMap>

namespace zavod {

using namespace Qt::StringLiterals;

void CallLogRepository::updateStatus(Connection& tx, const QString& id, const QString& status,
    const std::optional<QString>& customerId, const std::optional<QString>& orderId, const QString& now)
{
    QVariantMap values{{u"status"_s, status}, {u"updated_at"_s, now}};
    // An absent value leaves the column out of the update, so an order or customer stored earlier
    // is kept, not set to null.
    if (orderId) {
        values.insert(u"order_id"_s, *orderId);
    }
    if (customerId) {
        values.insert(u"customer_id"_s, *customerId);
    }
    updateById(tx, u"call_logs"_s, id, values);
}

QCoro::Task<> CallLogRepository::markHandled(
    QString id, std::optional<QString> customerId, QString orderId) const
{
    co_await write(
        currentActor(),
        [id, customerId, orderId](Connection& tx, const Actor&, const QString& now) {
            updateStatus(tx, id, u"handled"_s, customerId, orderId, now);
        },
        [id] {
            return WriteNotice{{}, {}, {}, std::nullopt, {{DataDomain::calls, u"call.update"_s, id}}};
        });
}

} // namespace zavod
