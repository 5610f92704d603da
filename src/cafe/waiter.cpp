/*
 * Converts waiters between database rows and the Waiter record, and makes edited copies. Columns
 * looks up the column positions once per result, and fromRow then uses them for each row. Optional
 * columns may be missing from a result, in which case the record keeps its defaults. The PIN hash
 * is read only to set the hasPin flag and is left out of toRow.
 */
#include "cafe/waiter.h"

#include "core/clock.h"
#include "data/optional_column.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"waiters"_s;

} // namespace

Waiter Waiter::copyWith(const QString& newUsername, const QString& newFullName,
    const std::optional<QString>& newPhone, bool clearPhone, const std::optional<QString>& newPasswordHash,
    const std::optional<WaiterPermissions>& newPermissions) const
{
    Waiter copy = *this;
    copy.username = newUsername;
    copy.fullName = newFullName;
    // Clearing wins over a phone passed in the same call. An empty newPhone means "keep", so
    // removing the number takes the separate flag.
    if (clearPhone) {
        copy.phone.reset();
    } else if (newPhone) {
        copy.phone = newPhone;
    }
    if (newPasswordHash) {
        copy.passwordHash = *newPasswordHash;
    }
    if (newPermissions) {
        copy.permissions = *newPermissions;
    }
    return copy;
}

// Columns looked up with optionalColumn may be absent and are then negative, which is why fromRow
// tests them for >= 0 before reading. The others are read without a test.
Waiter::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , username(shape.column(u"username"))
    , fullName(shape.column(u"full_name"))
    , phone(optionalColumn(shape, u"phone"))
    , passwordHash(optionalColumn(shape, u"password_hash"))
    , permissions(optionalColumn(shape, u"permissions"))
    , pinHash(optionalColumn(shape, u"pin_hash"))
    , lastLoginAt(optionalColumn(shape, u"last_login_at"))
    , isActive(optionalColumn(shape, u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

// Although const, this updates the mutable cache, so one Columns object must not be used from
// several threads at once.
WaiterPermissions Waiter::Columns::permissionsOf(const std::optional<QString>& text) const
{
    // The outer optional says whether anything was parsed yet, the inner one whether the stored
    // text was NULL. A NULL in the first row is therefore still parsed, and rows with texts A, A,
    // NULL cause two parses.
    if (!m_parsedText || *m_parsedText != text) {
        m_parsed = parseWaiterPermissions(text);
        m_parsedText = text;
    }
    return m_parsed;
}

QVariantMap Waiter::toRow() const
{
    return {
        {u"id"_s, id},
        {u"username"_s, username},
        {u"full_name"_s, fullName},
        {u"phone"_s, optionalValue(phone)},
        {u"password_hash"_s, passwordHash},
        {u"permissions"_s, waiterPermissionsText(permissions)},
        {u"last_login_at"_s, lastLoginAt ? QVariant(dateParam(*lastLoginAt)) : QVariant()},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

Waiter Waiter::fromRow(const Row& row, const Columns& c)
{
    Waiter waiter;
    waiter.id = requiredText(row, c.id, kTable);
    waiter.username = requiredText(row, c.username, kTable);
    waiter.fullName = requiredText(row, c.fullName, kTable);
    if (c.phone >= 0) {
        waiter.phone = row.optionalText(c.phone);
    }
    if (c.passwordHash >= 0) {
        waiter.passwordHash = row.text(c.passwordHash);
    }
    if (c.permissions >= 0) {
        waiter.permissions = c.permissionsOf(row.optionalText(c.permissions));
    }
    // Only the presence of a hash goes into the record; code that needs the hash itself calls
    // pinHashOfRow on the row.
    waiter.hasPin = pinHashOfRow(row, c).has_value();
    if (c.lastLoginAt >= 0) {
        waiter.lastLoginAt = optionalTime(row, c.lastLoginAt, kTable);
    }
    // A result without the is_active column yields an active waiter, matching the field's default.
    waiter.isActive = c.isActive >= 0 ? storedFlag(row, c.isActive, true) : true;
    waiter.createdAt = requiredTime(row, c.createdAt, kTable);
    waiter.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return waiter;
}

// A missing column, a NULL and an empty text all come out as nullopt, so callers have a single "no
// PIN" case.
std::optional<QString> pinHashOfRow(const Row& row, const Waiter::Columns& c)
{
    if (c.pinHash < 0) {
        return std::nullopt;
    }
    std::optional<QString> hash = row.optionalText(c.pinHash);
    if (hash && hash->isEmpty()) {
        return std::nullopt;
    }
    return hash;
}

} // namespace zavod
