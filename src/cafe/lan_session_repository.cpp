/*
 * Stores and looks up phone sessions in two layers. The static cores take an open connection and
 * do the SQL, so they can be combined inside a caller's transaction; the coroutine members prepare
 * the arguments, then queue a core as one database job and await it. A session counts as active
 * while revoked_at is NULL, and revoking only stamps that column. Sign-in creates a row and hands
 * out its token, and later requests find the row again by the token's digest.
 */
#include "cafe/lan_session_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"lan_sessions"_s;

} // namespace

// The update must come before the insert: the new row has the same device and kind and no
// revoked_at, so in the other order it would revoke itself.
void LanSessionRepository::insertReplacing(Connection& tx, const LanSession& session)
{
    const QString now = dateParam(session.createdAt);
    // Without a device id there is nothing to tell which sessions belong to the same phone, so the
    // older ones stay active.
    if (session.deviceId) {
        tx.update(kTable, {{u"revoked_at"_s, now}}, u"device_id = ? AND kind = ? AND revoked_at IS NULL"_s,
            {*session.deviceId, session.kind});
    }
    tx.insert(kTable, session.toRow());
}

std::optional<LanSession> LanSessionRepository::findActiveByDigest(Connection& c, const QString& tokenHash)
{
    QueryOptions options;
    options.where = u"token_hash = ? AND revoked_at IS NULL"_s;
    options.args = {tokenHash};
    options.limit = 1;
    return c.selectFrom(kTable, options).first<LanSession, RecordReader<LanSession>>();
}

std::optional<LanSession> LanSessionRepository::getById(Connection& c, const QString& id)
{
    return findById<LanSession>(c, kTable, id);
}

// Matches by id alone, so a revoked session gets the new time as well.
void LanSessionRepository::touch(Connection& c, const QString& id, const QString& now)
{
    c.update(kTable, {{u"last_seen_at"_s, now}}, u"id = ?"_s, {id});
}

bool LanSessionRepository::revoke(Connection& c, const QString& id, const QString& now)
{
    // The NULL condition keeps the first revocation time: a second call changes no row and returns
    // false, as does an unknown id.
    return c.update(kTable, {{u"revoked_at"_s, now}}, u"id = ? AND revoked_at IS NULL"_s, {id}) > 0;
}

QList<LanSession> LanSessionRepository::listPairedCallerDevices(Connection& c)
{
    QueryOptions options;
    options.where = u"revoked_at IS NULL AND kind = ?"_s;
    options.args = {QString(LanSession::kCaller)};
    options.orderBy = u"created_at DESC"_s;
    options.limit = kMaxPairedDevices;
    return c.selectFrom(kTable, options).all<LanSession, RecordReader<LanSession>>();
}

int LanSessionRepository::revokeWaiterSessions(Connection& tx, const QString& waiterId, const QString& now)
{
    return tx.update(kTable, {{u"revoked_at"_s, now}}, u"waiter_id = ? AND revoked_at IS NULL"_s, {waiterId});
}

QSet<QString> LanSessionRepository::listActiveSessionIds(Connection& c)
{
    // The left join keeps caller sessions that have no waiter. For a waiter session whose waiter
    // row is missing, is_active is NULL, the comparison is not true and the session is left out,
    // just as for an inactive waiter.
    const ValueRows rows
        = c.rawQuery(u"SELECT s.id AS id FROM lan_sessions s LEFT JOIN waiters w ON w.id = s.waiter_id"
                     " WHERE s.revoked_at IS NULL AND (s.kind = ? OR w.is_active = 1)"_s,
            {QString(LanSession::kCaller)});
    QSet<QString> ids;
    for (const ValueRow& row : rows) {
        ids.insert(row.value(u"id"_s).toString());
    }
    return ids;
}

QCoro::Task<IssuedLanSession> LanSessionRepository::create(std::optional<QString> deviceId,
    std::optional<QString> deviceName, QString kind, std::optional<QString> waiterId) const
{
    IssuedLanSession issued;
    issued.token = newSessionToken();
    LanSession& session = issued.session;
    session.id = newId();
    // Only the digest enters the session record; the plain token stays in `issued` and reaches
    // nobody but the caller.
    session.tokenHash = hashSessionToken(issued.token);
    session.kind = std::move(kind);
    session.waiterId = std::move(waiterId);
    session.deviceId = deviceText(deviceId);
    session.deviceName = deviceText(deviceName);
    // Read once, so the stored text and the record's time are one value.
    session.createdAt = parseIso(nowIso());
    // A new session counts as seen at its creation, so last_seen_at is filled before the first
    // touch.
    session.lastSeenAt = session.createdAt;
    // The lambda holds its own copy of the session, and the revoke and the insert succeed or fail
    // together. The token is returned only once this has finished.
    co_await db().transaction([session](Connection& tx) { insertReplacing(tx, session); });
    co_return issued;
}

QCoro::Task<std::optional<LanSession>> LanSessionRepository::findByTokenHash(
    std::optional<QString> token) const
{
    // An empty string has a digest too, so it is turned away here instead of being looked up.
    if (!token || token->isEmpty()) {
        co_return std::nullopt;
    }
    const QString digest = hashSessionToken(*token);
    co_return co_await db().run([digest](Connection& c) { return findActiveByDigest(c, digest); });
}

QCoro::Task<std::optional<LanSession>> LanSessionRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<> LanSessionRepository::touch(QString id) const
{
    // The time is taken before the job is queued, so it marks the request and not the moment the
    // database gets to it.
    const QString now = nowIso();
    co_await db().run([id, now](Connection& c) { touch(c, id, now); });
}

QCoro::Task<bool> LanSessionRepository::revoke(QString id) const
{
    const QString now = nowIso();
    co_return co_await db().run([id, now](Connection& c) { return revoke(c, id, now); });
}

QCoro::Task<QList<LanSession>> LanSessionRepository::listPairedCallerDevices() const
{
    co_return co_await db().run([](Connection& c) { return listPairedCallerDevices(c); });
}

QCoro::Task<QSet<QString>> LanSessionRepository::listActiveSessionIds() const
{
    co_return co_await db().run([](Connection& c) { return listActiveSessionIds(c); });
}

QCoro::Task<int> LanSessionRepository::revokeWaiterSessions(QString waiterId) const
{
    const QString now = nowIso();
    co_return co_await db().transaction(
        [waiterId, now](Connection& c) { return revokeWaiterSessions(c, waiterId, now); });
}

} // namespace zavod
