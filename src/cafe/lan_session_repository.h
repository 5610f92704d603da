#pragma once

#include "data/base_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The phones' sessions (lan_sessions). Rows are never deleted: a revoked row stays as the record
// of the pairing.
class LanSessionRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Core, inside the caller's transaction: stamps revoked_at = `now` on every session of the
    // waiter that is still active. Returns how many were revoked.
    static int revokeWaiterSessions(Connection& tx, const QString& waiterId, const QString& now);
    // The same by itself, in one transaction; no audit, no event (the waiter store announces).
    QCoro::Task<int> revokeWaiterSessions(QString waiterId) const;
};

} // namespace zavod
