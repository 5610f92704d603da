#pragma once

#include "data/row.h"
#include "users/user_role.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// One account of the till (a row of users). The user name is kept in its `normalizeUsername`
// form; the hashes are bcrypt texts and never leave the program.
struct User {
    QString id;
    QString username;
    QString passwordHash;
    std::optional<QString> pinHash; // nothing: no PIN sign-in
    QString fullName;
    UserRole role = UserRole::cashier;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QDateTime> lastLoginAt; // UTC
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool hasPin() const { return pinHash.has_value(); }
    // The same record with both hashes emptied, for copies that outlive the check they served.
    User withoutSecrets() const;

    bool operator==(const User&) const = default;

    // The indexes of the twelve columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, username, passwordHash, pinHash, fullName, role, phone, email, lastLoginAt, isActive,
            createdAt, updatedAt;
    };

    // The twelve columns under their names; times as stored UTC text, is_active as 1 or 0.
    QVariantMap toRow() const;
    // Throws std::invalid_argument for a role that is not one of the four or a required NULL.
    static User fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
