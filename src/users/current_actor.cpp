#include "users/current_actor.h"

namespace zavod {

std::optional<AuditActor> currentAuditActor()
{
    // TODO(users): read the signed-in user from SessionService when the sign-in service lands.
    return std::nullopt;
}

} // namespace zavod
