#pragma once

#include "cafe/lan_session.h"
#include "cafe/waiter.h"
#include "core/actor.h"

#include <optional>

namespace zavod {

// Who makes one phone request: the session of its token and, for a waiter session, the waiter
// as stored now (active: a disabled waiter never authenticates).
struct LanPrincipal {
    LanSession session;
    std::optional<Waiter> waiter;

    bool isWaiter() const { return session.isWaiter() && waiter.has_value(); }
    bool isCaller() const { return session.isCaller(); }
};

} // namespace zavod
