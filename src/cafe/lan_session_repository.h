#pragma once

#include "cafe/lan_session.h"
#include "data/base_repository.h"

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A session just made, with the token that only its sign-in reply ever carries.
struct IssuedLanSession {
    LanSession session;
    QString token;
};

// The phones' sessions (lan_sessions). Rows are never deleted: a revoked row stays as the record
// of the pairing.
class LanSessionRepository : public BaseRepository {
public:
    static constexpr int kMaxPairedDevices = 500;

    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    // Inside the caller's transaction: revokes, at the new session's creation time, the active
    // sessions of the same device and kind (none without a device id), then inserts it.
    static void insertReplacing(Connection& tx, const LanSession& session);
    // The active session with this digest.
    static std::optional<LanSession> findActiveByDigest(Connection& c, const QString& tokenHash);
    static std::optional<LanSession> getById(Connection& c, const QString& id);
    static void touch(Connection& c, const QString& id, const QString& now);
    static bool revoke(Connection& c, const QString& id, const QString& now);
    // Active caller sessions, newest first, at most kMaxPairedDevices.
    static QList<LanSession> listPairedCallerDevices(Connection& c);
    // Core, inside the caller's transaction: stamps revoked_at = `now` on every session of the
    // waiter that is still active. Returns how many were revoked.
    static int revokeWaiterSessions(Connection& tx, const QString& waiterId, const QString& now);
    // The ids of the sessions that may still act: not revoked and, for a waiter, of an active
    // waiter.
    static QSet<QString> listActiveSessionIds(Connection& c);

    // --- each a job of its own ---
    // A new session of `kind` ("waiter" or "caller") with a fresh token. The device id and name
    // are kept as `deviceText` gives them. The device's older sessions of the same kind end in
    // the same transaction, so two sign-ins of one device leave at most the later one active.
    QCoro::Task<IssuedLanSession> create(std::optional<QString> deviceId, std::optional<QString> deviceName,
        QString kind, std::optional<QString> waiterId = std::nullopt) const;
    // The active session of the token; nothing for a missing or empty one.
    QCoro::Task<std::optional<LanSession>> findByTokenHash(std::optional<QString> token) const;
    // Revoked or not.
    QCoro::Task<std::optional<LanSession>> getById(QString id) const;
    // last_seen_at = now.
    QCoro::Task<> touch(QString id) const;
    // True when the session was active until now.
    QCoro::Task<bool> revoke(QString id) const;
    QCoro::Task<QList<LanSession>> listPairedCallerDevices() const;
    QCoro::Task<QSet<QString>> listActiveSessionIds() const;
    // The same by itself, in one transaction; no audit, no event (the waiter store announces).
    QCoro::Task<int> revokeWaiterSessions(QString waiterId) const;
};

} // namespace zavod
