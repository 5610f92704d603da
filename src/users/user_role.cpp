#include "users/user_role.h"

#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

const QList<UserRole>& allUserRoles()
{
    static const QList<UserRole> roles = {UserRole::owner, UserRole::admin, UserRole::manager, UserRole::cashier};
    return roles;
}

QString userRoleName(UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return u"owner"_s;
    case UserRole::admin:
        return u"admin"_s;
    case UserRole::manager:
        return u"manager"_s;
    case UserRole::cashier:
        return u"cashier"_s;
    }
    return {};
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
