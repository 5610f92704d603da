#pragma once

#include "users/user.h"

#include <QString>

namespace zavod {

// What the row menu of the users list offers for one account, and why an entry is off.
struct UserRowActions {
    bool canEdit = false;
    bool canResetPassword = false;
    bool canSetPin = false;
    // An active account shows the deactivate entry, a deactivated one the reactivate entry.
    bool showsDeactivate = true;
    bool canDeactivate = false;
    bool canReactivate = false;
    // The deactivate entry's text: the reason when it is off for the owner or oneself.
    QString deactivateLabelKey;

    bool operator==(const UserRowActions&) const = default;
};

// `signedInId` is the id of the account signed in (empty when nobody is); `canManage` whether it
// holds manageUsers. The owner's row and one's own row are never offered for deactivation.
UserRowActions userRowActions(const User& row, const QString& signedInId, bool canManage);

} // namespace zavod
