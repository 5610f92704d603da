#pragma once

#include <QString>

#include <optional>

namespace zavod {

struct AuditActor {
    QString userId;
    QString username;
};

// The signed-in user as the audit trail records them, or nothing when nobody is signed in or the
// session service is not registered.
std::optional<AuditActor> currentAuditActor();

} // namespace zavod
