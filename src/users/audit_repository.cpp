#include "users/audit_repository.h"

#include "core/change_event_bus.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

QCoro::Task<> AuditRepository::insert(AuditLogEntry entry) const
{
    co_await BaseRepository::insert(u"audit_logs"_s, entry.toMap());
    emitDataChange(DataDomain::audit, u"audit_log.create"_s, entry.id);
}

namespace {

// The distinct entities, one index seek each (there are a handful, the rows a million): with them
// an entity-id search becomes a few seeks into idx_audit_logs_entity instead of a table scan.
constexpr auto kEntitiesInIndex = uR"sql(entity IN (WITH RECURSIVE known(entity) AS (
    SELECT MIN(entity) FROM audit_logs
    UNION ALL
    SELECT (SELECT MIN(entity) FROM audit_logs WHERE entity > known.entity) FROM known
    WHERE known.entity IS NOT NULL)
SELECT entity FROM known))sql";

constexpr auto kNewestFirst = u"created_at DESC, rowid DESC";

// Audit rows are never removed, so the largest rowid is the number of rows, read in one seek.
qint64 estimatedRowCount(Connection& c)
{
    Result result = c.select(u"SELECT MAX(rowid) AS n FROM audit_logs"_s);
    return BaseRepository::firstIntOrZero(result, u"n");
}

} // namespace

PagedResult<AuditLogEntry> AuditRepository::query(Connection& c, const AuditQuery& query)
{
    QStringList conditions;
    SqlArgs args;
    const std::pair<const char16_t*, const std::optional<QString>*> exact[] = {
        {u"user_id = ?", &query.userId},
        {u"action = ?", &query.action},
        {u"entity_id = ?", &query.entityId},
    };
    for (const auto& [condition, value] : exact) {
        if (*value) {
            conditions << QString::fromUtf16(condition);
            args << **value;
        }
    }
    if (query.entityId && !query.entity) {
        conditions << u"(entity IS NULL OR "_s + QString::fromUtf16(kEntitiesInIndex) + u')';
    }
    addDateRange(conditions, args, query.from, query.to);
    // The entity term goes last so that the page query below can swap it for its unindexed form.
    if (query.entity) {
        args << *query.entity;
    }

    PagedResult<AuditLogEntry> result;
    result.page = clampPage(query.page);
    result.pageSize = kPageSize;
    const qint64 offset = pageOffset(result.page, result.pageSize);
    QStringList countConditions = conditions;
    if (query.entity) {
        countConditions << u"entity = ?"_s;
    }
    result.total = count(c, u"audit_logs"_s, joinConditions(countConditions), args);

    // The entity index finds an entity's rows but not in time order, so the page would wait for
    // all of them to be sorted. Walking idx_audit_logs_created newest first and stopping at the page
    // visits about (offset + page) * rows / matches rows instead: cheaper unless the entity is rare.
    QStringList pageConditions = conditions;
    if (query.entity) {
        const qint64 rows = estimatedRowCount(c);
        const qint64 matches = std::max(result.total, 1);
        const bool walkInTimeOrder = (offset + result.pageSize) * rows / matches < matches;
        pageConditions << (walkInTimeOrder ? u"+entity = ?"_s : u"entity = ?"_s);
    }
    QueryOptions options;
    options.where = joinConditions(pageConditions);
    options.args = args;
    options.orderBy = QString::fromUtf16(kNewestFirst);
    options.limit = result.pageSize;
    options.offset = offset;
    result.items = c.selectFrom(u"audit_logs"_s, options).all<AuditLogEntry, RecordReader<AuditLogEntry>>();
    return result;
}

QCoro::Task<PagedResult<AuditLogEntry>> AuditRepository::query(AuditQuery query) const
{
    co_return co_await db().run([query](Connection& c) { return AuditRepository::query(c, query); });
}

} // namespace zavod
