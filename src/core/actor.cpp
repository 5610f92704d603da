/*
 * Supplies the identity recorded with a write: a waiter's, or at the till whatever the registered
 * source reports, with a fixed fallback when none is registered.
 */
#include "core/actor.h"

#include "core/service_registry.h"

namespace zavod {

using namespace Qt::StringLiterals;

Actor Actor::forWaiter(const QString& waiterId, const QString& fullName, const QString& username)
{
    return {u"waiter"_s, waiterId, fullName, u"waiter:"_s + username};
}

Actor currentActor()
{
    if (const ActorSource* source = services().find<ActorSource>()) {
        return source->currentActor();
    }
    return {u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
}

} // namespace zavod
