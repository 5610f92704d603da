#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The account rules shared by the users repository, the session service and the users screen.

// The form-field names that account refusals point at (`AppException::field`); the account
// dialogs register their fields under these names.
inline const QString kUsernameField = QStringLiteral("username");
inline const QString kCurrentPasswordField = QStringLiteral("currentPassword");

// The `normalizeUsername` form of `text` when `isValidUsername` accepts it; otherwise
// ValidationException with the user-name rule.
QString ensureValidUsername(const QString& text);

// ConflictException texts naming the holder of a user name.
QString usernameTakenMessage(const QString& username);
QString usernameTakenInactiveMessage(const QString& username);

// A PIN as typed into a form: trimmed, Arabic-Indic digits made ASCII, nothing when empty.
std::optional<QString> pinFromInput(const QString& text);

// The "users" change event, when the bus is registered. Never throws.
void emitUsersChanged(const QString& action, const QString& userId);

// True when the signed-in user may manage other accounts; otherwise shows the "Permission" error
// notification and gives false, before any work is done.
bool ensureCanManageUsers();

} // namespace zavod
