#include "cafe/lan_session_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

int LanSessionRepository::revokeWaiterSessions(Connection& tx, const QString& waiterId, const QString& now)
{
    return tx.update(
        u"lan_sessions"_s, {{u"revoked_at"_s, now}}, u"waiter_id = ? AND revoked_at IS NULL"_s, {waiterId});
}

QCoro::Task<int> LanSessionRepository::revokeWaiterSessions(QString waiterId) const
{
    const QString now = nowIso();
    co_return co_await db().transaction(
        [waiterId, now](Connection& tx) { return revokeWaiterSessions(tx, waiterId, now); });
}

} // namespace zavod
