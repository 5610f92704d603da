/*
 * Works out the row menu's switches and the deactivate label from one account, the signed-in id
 * and the manage right, using nothing but its arguments.
 */
#include "users/user_row_actions.h"

namespace zavod {

using namespace Qt::StringLiterals;

UserRowActions userRowActions(const User& row, const QString& signedInId, bool canManage)
{
    const bool isOwner = row.role == UserRole::owner;
    const bool isSelf = !signedInId.isEmpty() && row.id == signedInId;
    UserRowActions actions;
    actions.canEdit = canManage;
    actions.canResetPassword = canManage;
    actions.canSetPin = canManage;
    actions.showsDeactivate = row.isActive;
    actions.canDeactivate = row.isActive && canManage && !isOwner && !isSelf;
    actions.canReactivate = !row.isActive && canManage;
    // Ownership is tested before self, so an owner's own row gives the owner reason.
    actions.deactivateLabelKey = isOwner ? u"users.ownerCannotDeactivate"_s
        : isSelf                         ? u"users.cannotDeactivateSelf"_s
                                         : u"users.deactivate"_s;
    return actions;
}

} // namespace zavod
