#include "users/audit_repository.h"

#include "core/change_event_bus.h"

namespace zavod {

using namespace Qt::StringLiterals;

QCoro::Task<> AuditRepository::insert(AuditLogEntry entry) const
{
    co_await BaseRepository::insert(u"audit_logs"_s, entry.toMap());
    emitDataChange(DataDomain::audit, u"audit_log.create"_s, entry.id);
}

PagedResult<AuditLogEntry> AuditRepository::query(Connection& c, const AuditQuery& query)
{
    QStringList conditions;
    SqlArgs args;
    const std::pair<const char16_t*, const std::optional<QString>*> exact[] = {
        {u"user_id = ?", &query.userId},
        {u"action = ?", &query.action},
        {u"entity = ?", &query.entity},
        {u"entity_id = ?", &query.entityId},
    };
    for (const auto& [condition, value] : exact) {
        if (*value) {
            conditions << QString::fromUtf16(condition);
            args << **value;
        }
    }
    addDateRange(conditions, args, query.from, query.to);
    return listPage<AuditLogEntry>(c, u"audit_logs"_s, joinConditions(conditions), args,
        u"created_at DESC, rowid DESC"_s, query.page, kPageSize);
}

QCoro::Task<PagedResult<AuditLogEntry>> AuditRepository::query(AuditQuery query) const
{
    co_return co_await db().run([query](Connection& c) { return AuditRepository::query(c, query); });
}

} // namespace zavod
