#include "users/user.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"users"_s;

// Only a stored 0 means inactive.
bool isStoredZero(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong() == 0;
    case QMetaType::Double:
        return value.toDouble() == 0.0;
    default:
        return false;
    }
}

} // namespace

User User::withoutSecrets() const
{
    User copy = *this;
    copy.passwordHash.clear();
    copy.pinHash.reset();
    return copy;
}

QVariantMap User::toRow() const
{
    return {
        {u"id"_s, id},
        {u"username"_s, username},
        {u"password_hash"_s, passwordHash},
        {u"pin_hash"_s, optionalValue(pinHash)},
        {u"full_name"_s, fullName},
        {u"role"_s, userRoleName(role)},
        {u"phone"_s, optionalValue(phone)},
        {u"email"_s, optionalValue(email)},
        {u"last_login_at"_s, lastLoginAt ? QVariant(dateParam(*lastLoginAt)) : QVariant()},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

User User::fromRow(const Row& row)
{
    User user;
    user.id = requiredText(row, u"id"_s, kTable);
    user.username = requiredText(row, u"username"_s, kTable);
    user.passwordHash = requiredText(row, u"password_hash"_s, kTable);
    user.pinHash = optionalText(row, u"pin_hash"_s);
    user.fullName = requiredText(row, u"full_name"_s, kTable);
    const QString roleName = requiredText(row, u"role"_s, kTable);
    const std::optional<UserRole> role = parseUserRole(roleName);
    if (!role) {
        throw std::invalid_argument("users row with the unknown role " + roleName.toStdString());
    }
    user.role = *role;
    user.phone = optionalText(row, u"phone"_s);
    user.email = optionalText(row, u"email"_s);
    user.lastLoginAt = optionalTime(row, u"last_login_at"_s, kTable);
    user.isActive = !isStoredZero(row.value(u"is_active"_s));
    user.createdAt = requiredTime(row, u"created_at"_s, kTable);
    user.updatedAt = requiredTime(row, u"updated_at"_s, kTable);
    return user;
}

} // namespace zavod
