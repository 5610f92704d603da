/*
 * Converts account roles to and from their stored names and to a translated label; parsing
 * compares against the names userRoleName() gives, so both directions share one table.
 */
#include "users/user_role.h"

#include "core/translations.h"

#include <iterator>

namespace zavod {

using namespace Qt::StringLiterals;

const QList<UserRole>& allUserRoles()
{
    static const QList<UserRole> roles = {UserRole::owner, UserRole::admin, UserRole::manager, UserRole::cashier};
    return roles;
}

QString userRoleName(UserRole role)
{
    // Indexed by the enumerator's value, so the order must follow the declaration: cashier is 3
    // and picks the fourth entry. The assertion checks the length, not the order.
    static constexpr const char16_t* kNames[] = {u"owner", u"admin", u"manager", u"cashier"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(UserRole::cashier) + 1);
    return QString::fromUtf16(kNames[static_cast<int>(role)]);
}

std::optional<UserRole> parseUserRole(const QString& name)
{
    for (UserRole role : allUserRoles()) {
        if (userRoleName(role) == name) {
            return role;
        }
    }
    return std::nullopt;
}

QString userRoleLabel(UserRole role)
{
    return trKey(u"core.role."_s + userRoleName(role));
}

} // namespace zavod
