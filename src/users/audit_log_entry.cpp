#include "users/audit_log_entry.h"

#include "core/clock.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<QString> optionalText(const Row& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

QString requiredText(const Row& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        throw std::invalid_argument("audit_logs row without " + column.toStdString());
    }
    return value.toString();
}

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
    entry.id = requiredText(row, u"id"_s);
    entry.userId = optionalText(row, u"user_id"_s);
    entry.username = requiredText(row, u"username"_s);
    entry.action = requiredText(row, u"action"_s);
    entry.entity = optionalText(row, u"entity"_s);
    entry.entityId = optionalText(row, u"entity_id"_s);
    entry.details = optionalText(row, u"details"_s);
    entry.createdAt = parseIso(requiredText(row, u"created_at"_s)).toUTC();
    return entry;
}

} // namespace zavod
