/*
 * Converts audit entries to and from their database form. Writing goes through a map keyed by
 * column name; reading first resolves the column names to indexes once, then uses those indexes
 * for each row of the same result. The names in the map and in the index lookup have to stay in
 * step.
 */
#include "users/audit_log_entry.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"audit_logs"_s;

} // namespace

QVariantMap AuditLogEntry::toMap() const
{
    return {
        {u"id"_s, id},
        {u"user_id"_s, optionalValue(userId)},
        {u"username"_s, username},
        {u"action"_s, action},
        {u"entity"_s, optionalValue(entity)},
        {u"entity_id"_s, optionalValue(entityId)},
        {u"details"_s, optionalValue(details)},
        {u"created_at"_s, dateParam(createdAt)},
    };
}

// Members are initialised in the order they are declared in the struct, and each lookup depends on
// the shape alone.
AuditLogEntry::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , userId(shape.column(u"user_id"))
    , username(shape.column(u"username"))
    , action(shape.column(u"action"))
    , entity(shape.column(u"entity"))
    , entityId(shape.column(u"entity_id"))
    , details(shape.column(u"details"))
    , createdAt(shape.column(u"created_at"))
{
}

// The indexes must come from a result with the same column layout as the row, since they are used
// here without comparing names again.
AuditLogEntry AuditLogEntry::fromRow(const Row& row, const Columns& c)
{
    AuditLogEntry entry;
    entry.id = requiredText(row, c.id, kTable);
    entry.userId = row.optionalText(c.userId);
    entry.username = requiredText(row, c.username, kTable);
    entry.action = requiredText(row, c.action, kTable);
    entry.entity = row.optionalText(c.entity);
    entry.entityId = row.optionalText(c.entityId);
    entry.details = row.optionalText(c.details);
    // Converting after parsing keeps the field in UTC whatever offset the stored text carries.
    entry.createdAt = parseIso(requiredText(row, c.createdAt, kTable)).toUTC();
    return entry;
}

} // namespace zavod
