#pragma once

#include "cafe/waiter_permission.h"
#include "data/row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// A staff account of the waiter phone app (a row of waiters); it never signs in at the till.
// The user name is kept in its `normalizeUsername` form. The PIN hash never leaves the
// repository: the record only says whether there is one. Times are UTC.
struct Waiter {
    QString id;
    QString username;
    QString fullName;
    std::optional<QString> phone;
    QString passwordHash; // bcrypt text; "" when the row lacks it
    WaiterPermissions permissions;
    bool hasPin = false;
    std::optional<QDateTime> lastLoginAt;
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Waiter&) const = default;

    bool can(WaiterPermission permission) const { return permissions.contains(permission); }

    // A copy with the user name and full name given, the phone given (the old one when none is
    // given, none when `clearPhone`), and the password hash and permissions when given; id, the
    // PIN flag, last sign-in, the active flag and both times stay.
    Waiter copyWith(const QString& username, const QString& fullName, const std::optional<QString>& phone,
        bool clearPhone = false, const std::optional<QString>& passwordHash = {},
        const std::optional<WaiterPermissions>& permissions = {}) const;

    // password_hash and pin_hash are -1 when the result lacks them.
    struct Columns {
        explicit Columns(const Row& shape);
        // The permissions of a stored text. The rows of one result nearly all share one text, so
        // the set parsed last is handed out again (shared, not copied) while the text repeats.
        WaiterPermissions permissionsOf(const std::optional<QString>& text) const;
        int id, username, fullName, phone, passwordHash, permissions, pinHash, lastLoginAt, isActive,
            createdAt, updatedAt;

    private:
        mutable std::optional<std::optional<QString>> m_parsedText;
        mutable WaiterPermissions m_parsed;
    };

    // The row without pin_hash, which only the repository writes; permissions as their text.
    QVariantMap toRow() const;
    // Throws std::invalid_argument for a required NULL or an unreadable time.
    static Waiter fromRow(const Row& row, const Columns& columns);
};

// The row's pin_hash when it is present and not empty.
std::optional<QString> pinHashOfRow(const Row& row, const Waiter::Columns& columns);

} // namespace zavod
