#include "cafe/call_log_repository.h"

#include "core/actor.h"
#include "core/change_event_bus.h"
#include "core/text_normalize.h"

#include <QVariantMap>

namespace zavod {

using namespace Qt::StringLiterals;

PagedResult<CallLog> CallLogRepository::page(Connection& c, int page, const std::optional<QString>& search)
{
    const QString from = u"FROM call_logs l LEFT JOIN customers c ON c.id = l.customer_id"_s;
    QString where;
    SqlArgs args;
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        if (const std::optional<QString> key = phoneKey(text)) {
            where = u" WHERE l.phone_key = ?"_s;
            args << *key;
        } else {
            where = u" WHERE c.name LIKE ? ESCAPE '\\'"_s;
            args << escapeLike(text) + u'%';
        }
    }
    PagedResult<CallLog> result;
    result.page = clampPage(page);
    result.pageSize = kPageSize;
    SqlArgs pageArgs = args;
    pageArgs << kPageSize << pageOffset(result.page, kPageSize);
    result.items = c.select(u"SELECT l.*, c.name AS customer_name "_s + from + where
                            + u" ORDER BY l.created_at DESC, l.rowid DESC LIMIT ? OFFSET ?"_s,
                        pageArgs)
                       .all<CallLog, RecordReader<CallLog>>();
    Result counted = c.select(u"SELECT COUNT(*) AS n "_s + from + where, args);
    result.total = static_cast<int>(firstIntOrZero(counted, u"n"));
    return result;
}

QCoro::Task<PagedResult<CallLog>> CallLogRepository::page(int page, std::optional<QString> search) const
{
    co_return co_await db().run(
        [page, search](Connection& c) { return CallLogRepository::page(c, page, search); });
}

void CallLogRepository::updateStatus(Connection& tx, const QString& id, const QString& status,
    const std::optional<QString>& customerId, const std::optional<QString>& orderId, const QString& now)
{
    QVariantMap values{{u"status"_s, status}, {u"updated_at"_s, now}};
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
