#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// The role of a user account; stored in users.role as the member's name.
enum class UserRole { owner, admin, manager, cashier };

// Every role, in declaration order.
const QList<UserRole>& allUserRoles();

// "owner", "admin", "manager", "cashier".
QString userRoleName(UserRole role);
// The role whose name is exactly `name`, or nothing.
std::optional<UserRole> parseUserRole(const QString& name);
// The shared label: the translation of "core.role." + the role's name.
QString userRoleLabel(UserRole role);

} // namespace zavod
