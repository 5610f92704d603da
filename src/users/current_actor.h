#pragma once

#include "core/actor.h"

#include <QString>

#include <optional>

namespace zavod {

struct User;

// A till user: type "user", the id and full name, no user name. Without a user: type "user", no
// id, the name "POS".
Actor actorForUser(const std::optional<User>& user);

// The signed-in user's id, or nothing when nobody is signed in or no session service is registered.
std::optional<QString> currentUserId();

struct AuditActor {
    QString userId;
    QString username;
};

// The signed-in user as the audit trail records them, or nothing when nobody is signed in or the
// session service is not registered.
std::optional<AuditActor> currentAuditActor();

} // namespace zavod
