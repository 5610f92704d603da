#pragma once

#include "data/base_repository.h"
#include "users/user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The names of an account before and after an update (the same when it kept its name).
struct UserRename {
    QString before;
    QString after;
};

// The users table: look-ups, the password and PIN checks, the paged list, and the writes that
// keep the account rules (valid and unique user names, one active owner who is never demoted
// or deactivated). Each write has a core for a caller's transaction (rows only) and an async form
// that runs it in a transaction of its own, then writes its audit entry, then announces "users".
// bcrypt runs on a worker thread, never on the UI or the database thread, so cores take hashes.
// No state; every owner makes its own.
class UserRepository : public BaseRepository {
public:
    static constexpr int kSearchPageSizeDefault = 50;

    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    static std::optional<User> findById(Connection& c, const QString& id);
    // `name` as given (callers pass the canonical form): ASCII letters match in any case through the
    // column's NOCASE collation; a name with other cased letters is also compared in full Unicode
    // lower case against the names of the same length.
    static std::optional<User> findByUsername(Connection& c, const QString& name);
    static bool hasActiveOwner(Connection& c);
    // The account other than `excludeId` that holds `name`, if any.
    static std::optional<User> usernameHolder(
        Connection& c, const QString& name, const std::optional<QString>& excludeId);
    // Ordered by user name; `text` is a prefix of the user name or the full name.
    static PagedResult<User> search(
        Connection& c, int page, int pageSize, bool includeInactive, const std::optional<QString>& text);
    // The first active account of that search, without counting the others.
    static std::optional<User> firstMatch(Connection& c, const QString& text);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // NotFoundException when the row is gone.
    static void touchLastLogin(Connection& tx, const QString& id, const Actor& actor, QString now);
    // A new active account from `user` (its id, or a new one when empty, name, full name, role,
    // phone, e-mail) with the given hashes. ValidationException for a name against the rules;
    // ConflictException for a second active owner or, by the unique index, a taken name (callers
    // ask `ensureUsernameFree` first for the message that names the holder). Returns the stored record.
    static User create(Connection& tx, User user, QString passwordHash, std::optional<QString> pinHash,
        const Actor& actor, QString now);
    // Writes name, full name, role, phone, e-mail and last sign-in of the row with `user.id`.
    static UserRename update(Connection& tx, const User& user, const Actor& actor, QString now);
    static void resetPassword(
        Connection& tx, const QString& id, const QString& passwordHash, const Actor& actor, QString now);
    // Nothing clears the PIN.
    static void setPin(Connection& tx, const QString& id, const std::optional<QString>& pinHash,
        const Actor& actor, QString now);
    // Refuses the owner and the actor's own account. Returns the account's user name.
    static QString deactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Refuses an owner while another owner is active. Returns the account's user name.
    static QString reactivate(Connection& tx, const QString& id, const Actor& actor, QString now);

    // --- reads ---
    QCoro::Task<std::optional<User>> findById(QString id) const;
    QCoro::Task<std::optional<User>> findByUsername(QString name) const;
    // `findByUsername` of the `normalizeUsername` form of a typed name.
    QCoro::Task<std::optional<User>> findByNormalizedUsername(QString typedName) const;
    // The account when the typed name finds it and the password matches its hash; nothing
    // otherwise, also for an over-long password or an unreadable hash. Never throws for those.
    QCoro::Task<std::optional<User>> verifyPassword(QString typedName, QString password) const;
    // The same check against the account with this id (the signed-in user's own changes, which
    // must not depend on a name that may have been given to somebody else meanwhile).
    QCoro::Task<std::optional<User>> verifyPasswordOf(QString userId, QString password) const;
    // Like verifyPassword for the PIN; an account without a PIN never matches. Arabic-Indic
    // digits count as the ASCII digits they stand for.
    QCoro::Task<std::optional<User>> verifyPin(QString typedName, QString pin) const;
    QCoro::Task<PagedResult<User>> search(int page, int pageSize, bool includeInactive = false,
        std::optional<QString> text = std::nullopt) const;
    QCoro::Task<bool> hasActiveOwner() const;
    // ConflictException when an account other than `excludeId` holds the name: "users.usernameTaken",
    // or "users.usernameTakenInactive" when that account is deactivated, naming its own spelling.
    QCoro::Task<> ensureUsernameFree(QString name, std::optional<QString> excludeId = std::nullopt) const;

    // --- writes, each by itself: the core in one transaction, then the audit entry, then "users" ---
    // Stamps last_login_at and updated_at; NotFoundException when the row is gone.
    QCoro::Task<> touchLastLogin(QString id) const;
    // Stores a new active account from `user` (its id, name, full name, role, phone, e-mail) with
    // the hashes of `password` (as typed) and `pin`. Returns the stored record.
    QCoro::Task<User> create(User user, QString password, std::optional<QString> pin) const;
    // Writes name, full name, role, phone, e-mail and last sign-in of the row with `user.id`.
    QCoro::Task<> update(User user) const;
    QCoro::Task<> resetPassword(QString id, QString password) const;
    // Nothing clears the PIN; a given PIN must not be empty. Its form (4 to 6 digits) is the forms' business.
    QCoro::Task<> setPin(QString id, std::optional<QString> pin) const;
    // Refuses the owner and the account that is signed in.
    QCoro::Task<> deactivate(QString id) const;
    // Refuses an owner while another owner is active.
    QCoro::Task<> reactivate(QString id) const;
};

// Whether `plain` matches the bcrypt `hash`, computed on a worker thread. Any failure of the
// hashing (an unreadable hash, a secret bcrypt cannot take) is a mismatch.
QCoro::Task<bool> verifyPasswordHash(QString plain, QString hash);

// Whether the account named after the first-run owner still signs in with the password a new
// database starts with (`initialOwnerPassword()` unless given), and is active. Any error gives false.
QCoro::Task<bool> defaultCredentialsInUse(
    UserRepository repository = UserRepository(), std::optional<QString> initialPassword = std::nullopt);

} // namespace zavod
