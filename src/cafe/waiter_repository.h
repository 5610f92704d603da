#pragma once

#include "cafe/lan_session_repository.h"
#include "cafe/waiter.h"
#include "data/base_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zavod {

// Per waiter: the open orders he handles now, and the orders he opened from the phone today.
struct WaiterOrderCounts {
    int tablesNow = 0;
    int ordersToday = 0;

    bool operator==(const WaiterOrderCounts&) const = default;
};

// One page of the waiters search with the order counts of the waiters on it.
struct WaiterSearchPage {
    PagedResult<Waiter> found;
    QHash<QString, WaiterOrderCounts> counts;
};

// The user name of a waiter before and after an update (the same when it kept its name).
struct WaiterRename {
    QString before;
    QString after;
};

// What a write did to a waiter, for its audit entry.
struct WaiterChange {
    QString action;
    QString details;
};

// The waiter accounts (waiters) and everything that touches their credentials: the bcrypt
// password hash, the sign-in PIN kept as an HMAC under the program's own key, unique user names
// and PINs, disabling and enabling, and the revocation of the waiter's phone sessions. Every write
// runs by itself in one transaction, then writes one audit entry of the entity "waiter", then
// announces "waiters" with the waiter's id. bcrypt runs on a worker thread, so cores take hashes.
class WaiterRepository : public BaseRepository {
public:
    static constexpr int kSearchPageSize = 50;
    static constexpr int kMaxActive = 500;
    // app_settings key of the PIN key (standard base64).
    static constexpr QLatin1String kPinKeySetting{"waiter_pin_secret"};
    static constexpr int kPinKeyBytes = 32;
    // A stored key shorter than this is replaced.
    static constexpr int kMinPinKeyBytes = 16;

    explicit WaiterRepository(DatabaseService& db = DatabaseService::instance());

    const LanSessionRepository& sessions() const { return m_sessions; }

    // --- pure ---
    // HMAC-SHA-256 of the PIN's UTF-8 bytes under `key`, as 64 lower-case hex characters.
    static QString hashPin(const QByteArray& key, const QString& pin);
    // The start of the local day of `now` (local midnight) in UTC.
    static QDateTime localDayStart(const QDateTime& now);

    // --- read cores: database thread ---
    static std::optional<Waiter> getById(Connection& c, const QString& id);
    // The waiter of the `normalizeUsername` form of a typed name; nothing for an empty one.
    static std::optional<Waiter> findByUsername(Connection& c, const QString& typedName);
    // The waiter whose PIN this is: 4 to 6 ASCII digits exactly as received, nothing otherwise.
    // One keyed digest and one indexed lookup whatever the PIN. Never makes the PIN key.
    static std::optional<Waiter> findByPin(Connection& c, const QString& pin);
    // ConflictException "waiters.error.usernameTaken" naming the holder's stored name when a
    // waiter other than `ignoreId` has the name.
    static void isUsernameTaken(
        Connection& c, const QString& normalizedName, const std::optional<QString>& ignoreId = std::nullopt);
    // ValidationException "waiters.error.pinTaken" when a waiter other than `ignoreId` has the hash.
    static void isPinTaken(
        Connection& c, const QString& pinHash, const std::optional<QString>& ignoreId = std::nullopt);
    // Counts for every id given (0 and 0 when no row counts); `dayStart` is local midnight as
    // stored UTC text. No query for an empty list.
    static QHash<QString, WaiterOrderCounts> openOrderCounts(
        Connection& c, const QStringList& ids, const QString& dayStart);
    // Waiters whose user name, full name or phone begins with `text`, enabled ones only unless
    // `includeDisabled`; by full name, kSearchPageSize a page.
    static PagedResult<Waiter> search(
        Connection& c, bool includeDisabled, int page, const std::optional<QString>& text);
    // `search`, then `openOrderCounts` of the waiters found.
    static WaiterSearchPage searchWithCounts(Connection& c, bool includeDisabled, int page,
        const std::optional<QString>& text, const QString& dayStart);
    // Enabled waiters by full name, at most kMaxActive.
    static QList<Waiter> listActive(Connection& c);

    // --- PIN key cores: database thread ---
    // The stored key when usable (base64 of at least kMinPinKeyBytes bytes); else, with `create`,
    // a new random key settled by `settlePinKey`; else nothing.
    static std::optional<QByteArray> pinKey(Connection& c, bool create, const QString& now);
    // Stores `candidate` unless another key got there first: inserted when nothing was stored
    // (`seen` empty), else swapped for `seen` only while that is still the stored value. Returns
    // the key then stored, whoever wrote it; std::runtime_error "The waiter PIN key could not be
    // saved" when no usable key is stored afterwards.
    static QByteArray settlePinKey(
        Connection& c, const std::optional<QString>& seen, const QByteArray& candidate, const QString& now);
    // `hashPin` under the stored key, made first when missing.
    static QString hashPin(Connection& c, const QString& pin, const QString& now);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Stores `waiter` (its id, or a new one when empty) with the normalised user name, trimmed
    // full name and phone, `passwordHash` and the PIN typed (optional). Returns the stored record.
    static Waiter create(Connection& tx, const Waiter& waiter, const QString& passwordHash,
        const std::optional<QString>& pin, const Actor& actor, QString now);
    // Writes user name, full name, phone and permissions; password, PIN and flag stay.
    static WaiterRename update(Connection& tx, const Waiter& waiter, const Actor& actor, QString now);
    // Sets, changes or removes the PIN; nothing when nothing changes.
    static std::optional<WaiterChange> setPin(Connection& tx, const QString& id,
        const std::optional<QString>& pin, const Actor& actor, QString now);
    // The new hash, and every phone of the waiter signed out. Returns the user name.
    static QString resetPassword(
        Connection& tx, const QString& id, const QString& passwordHash, const Actor& actor, QString now);
    // Disabled, PIN removed, phones signed out.
    static WaiterChange disable(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Enabled again, still without a PIN.
    static WaiterChange enable(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Returns the user name and the number of sessions revoked.
    static std::pair<QString, int> signOutDevices(
        Connection& tx, const QString& id, const Actor& actor, QString now);
    // Revokes the waiter's active phone sessions; no audit, no event.
    static int revokeSessions(Connection& tx, const QString& waiterId, const QString& now);
    // last_login_at and updated_at = `now`, for a phone sign-in; no audit, no event.
    static void stampWaiterLogin(Connection& c, const QString& id, const QString& now);

    // --- reads ---
    QCoro::Task<std::optional<Waiter>> getById(QString id) const;
    QCoro::Task<std::optional<Waiter>> findByUsername(QString typedName) const;
    QCoro::Task<std::optional<Waiter>> findByPin(QString pin) const;
    QCoro::Task<> isUsernameTaken(
        QString normalizedName, std::optional<QString> ignoreId = std::nullopt) const;
    QCoro::Task<> isPinTaken(QString pinHash, std::optional<QString> ignoreId = std::nullopt) const;
    QCoro::Task<std::optional<QByteArray>> pinKey(bool create) const;
    // Local midnight of the current clock's day.
    QCoro::Task<QHash<QString, WaiterOrderCounts>> openOrderCounts(QStringList ids) const;
    QCoro::Task<PagedResult<Waiter>> search(
        bool includeDisabled, int page, std::optional<QString> text = std::nullopt) const;
    // The page and its counts in one job, the day being the current clock's.
    QCoro::Task<WaiterSearchPage> searchWithCounts(
        bool includeDisabled, int page, std::optional<QString> text = std::nullopt) const;
    QCoro::Task<QList<Waiter>> listActive() const;

    // --- writes, each by itself ---
    // Rules first, then the name and PIN checks, then bcrypt off the UI thread, then the insert.
    QCoro::Task<Waiter> create(
        Waiter waiter, QString password, std::optional<QString> pin = std::nullopt) const;
    QCoro::Task<> update(Waiter waiter) const;
    // Nothing (or a blank text) removes the PIN.
    QCoro::Task<> setPin(QString id, std::optional<QString> pin) const;
    QCoro::Task<> resetPassword(QString id, QString password) const;
    QCoro::Task<> disable(QString id) const;
    QCoro::Task<> enable(QString id) const;
    // Returns the number of sessions revoked.
    QCoro::Task<int> signOutDevices(QString id) const;
    // Without a transaction of the caller's; no audit, no event.
    QCoro::Task<int> revokeSessions(QString waiterId) const;
    // The sign-in's stamp, by itself; the sign-in writes the audit entry.
    QCoro::Task<> stampWaiterLogin(QString id) const;

private:
    LanSessionRepository m_sessions;
};

} // namespace zavod
