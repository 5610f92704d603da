#include "core/actor.h"

#include "core/service_registry.h"

namespace zavod {

using namespace Qt::StringLiterals;

Actor currentActor()
{
    if (const ActorSource* source = services().find<ActorSource>()) {
        return source->currentActor();
    }
    return {u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
}

} // namespace zavod
