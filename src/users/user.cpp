/*
 * Converts an account between `User` and a database row. `Columns` looks the column positions up
 * once for a result, and `fromRow()` uses them for each row; `toRow()` writes the same twelve
 * names. A column added to the record has to be added in all three places.
 */
#include "users/user.h"

#include "core/clock.h"
#include "data/row_values.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"users"_s;

// Only a stored 0 means inactive.
bool isStoredZero(const Row& row, int column)
{
    // An integer 0 or a real 0.0 gives inactive; 1, 5, NULL or a text such as "0" leaves the
    // account active.
    switch (row.type(column)) {
    case ColumnType::integer:
        return row.int64(column) == 0;
    case ColumnType::real:
        return row.real(column) == 0.0;
    default:
        return false;
    }
}

} // namespace

// On the copy `hasPin()` is false even if the account has a PIN, so ask the original. The copy
// must not be written back with `toRow()`, which would store the emptied hashes.
User User::withoutSecrets() const
{
    User copy = *this;
    copy.passwordHash.clear();
    copy.pinHash.reset();
    return copy;
}

// Missing optional values stay in the map as null values, so a write of the whole map also covers
// those columns.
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

User::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , username(shape.column(u"username"))
    , passwordHash(shape.column(u"password_hash"))
    , pinHash(shape.column(u"pin_hash"))
    , fullName(shape.column(u"full_name"))
    , role(shape.column(u"role"))
    , phone(shape.column(u"phone"))
    , email(shape.column(u"email"))
    , lastLoginAt(shape.column(u"last_login_at"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

User User::fromRow(const Row& row, const Columns& c)
{
    User user;
    user.id = requiredText(row, c.id, kTable);
    user.username = requiredText(row, c.username, kTable);
    user.passwordHash = requiredText(row, c.passwordHash, kTable);
    user.pinHash = row.optionalText(c.pinHash);
    user.fullName = requiredText(row, c.fullName, kTable);
    const QString roleName = requiredText(row, c.role, kTable);
    const std::optional<UserRole> role = parseUserRole(roleName);
    // An unknown role stops the read; falling back to the default cashier would silently change
    // what the account may do.
    if (!role) {
        throw std::invalid_argument("users row with the unknown role " + roleName.toStdString());
    }
    user.role = *role;
    user.phone = row.optionalText(c.phone);
    user.email = row.optionalText(c.email);
    user.lastLoginAt = optionalTime(row, c.lastLoginAt, kTable);
    user.isActive = !isStoredZero(row, c.isActive);
    user.createdAt = requiredTime(row, c.createdAt, kTable);
    user.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return user;
}

} // namespace zavod
