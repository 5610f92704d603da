#pragma once

#include "users/permission.h"
#include "users/user.h"

#include <QProperty>

#include <optional>

namespace zavod {

// What a screen controller shows of the session, as its own properties: views read and follow
// these instead of asking the session service. Without a registered session service the user
// is nobody and every permission is refused. UI thread only.

// Binds `user` to the signed-in user (its copy carries no hashes); it follows sign-in, sign-out
// and edits of that account.
void bindSignedInUser(QProperty<std::optional<User>>& user);

// Binds `allowed` to whether the signed-in user holds `permission`.
void bindPermission(QProperty<bool>& allowed, Permission permission);

} // namespace zavod
