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

AuditLogEntry AuditLogEntry::fromMap(const Row& row)
{
    AuditLogEntry entry;
    entry.id = requiredText(row, u"id"_s, kTable);
    entry.userId = optionalText(row, u"user_id"_s);
    entry.username = requiredText(row, u"username"_s, kTable);
    entry.action = requiredText(row, u"action"_s, kTable);
    entry.entity = optionalText(row, u"entity"_s);
    entry.entityId = optionalText(row, u"entity_id"_s);
    entry.details = optionalText(row, u"details"_s);
    entry.createdAt = parseIso(requiredText(row, u"created_at"_s, kTable)).toUTC();
    return entry;
}

} // namespace zavod
