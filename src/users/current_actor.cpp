/*
 * Answers who is acting at the till, in the forms that other code records. The signed-in lookups
 * share one helper that asks the session service afresh on each call, so nothing is cached and a
 * sign-out shows at once. Building an actor from a given user does not consult the session.
 */
#include "users/current_actor.h"

#include "users/session_service.h"
#include "users/user.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A missing session service and a session without a user give the same empty result, so callers
// need one check for both.
std::optional<User> signedInUser()
{
    if (const SessionService* session = findSessionService()) {
        return session->currentUser();
    }
    return std::nullopt;
}

} // namespace

Actor actorForUser(const std::optional<User>& user)
{
    if (!user) {
        return {u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
    }
    return {u"user"_s, user->id, user->fullName, std::nullopt};
}

std::optional<QString> currentUserId()
{
    if (const std::optional<User> user = signedInUser()) {
        return user->id;
    }
    return std::nullopt;
}

std::optional<AuditActor> currentAuditActor()
{
    if (const std::optional<User> user = signedInUser()) {
        // The audit trail takes the user name here, whereas actorForUser uses the full name.
        return AuditActor{user->id, user->username};
    }
    return std::nullopt;
}

} // namespace zavod
