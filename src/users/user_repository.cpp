/*
 * Reads and changes accounts at two levels. The functions taking a `Connection` do the database
 * work and keep the account rules inside the caller's transaction; the coroutines wrap them,
 * running reads through `db().run` and changes through `write`, which also gets a notice
 * describing the change. Secrets are hashed and compared on a worker, outside the database
 * callbacks. User names are looked up in normalised form, and PIN digits are normalised before
 * both hashing and checking.
 */
#include "users/user_repository.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "data/row_values.h"
#include "data/seed.h"
#include "users/audit_service.h"
#include "users/current_actor.h"
#include "users/user_rules.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"users"_s;

const QString kOwnerExists = u"An active owner account already exists"_s;

// A PIN that is given must have digits; nothing is how a PIN is left out or cleared.
void requireNonEmptyPin(const std::optional<QString>& pin)
{
    // No value passes and an empty text throws, so an empty field cannot be mistaken for a request
    // to clear the PIN.
    if (pin && pin->isEmpty()) {
        throw ValidationException(u"PIN must not be empty"_s);
    }
}

[[noreturn]] void throwNotFound(const QString& id)
{
    throw NotFoundException(u"User "_s + id + u" not found"_s);
}

// ConflictException naming the holder's own spelling when somebody holds the name.
void refuseTakenName(const std::optional<User>& holder)
{
    if (!holder) {
        return;
    }
    // An inactive account still holds its name, and the message says so. The field key ties the
    // error to the user-name field.
    throw ConflictException(holder->isActive ? usernameTakenMessage(holder->username)
                                             : usernameTakenInactiveMessage(holder->username),
        kUsernameField);
}

// The rules a new account must meet, asked before the slow hashing.
void checkNewAccount(Connection& c, const QString& name, bool owner)
{
    // What is found here may have changed by the time of the write, so `create()` on the
    // transaction asks the owner rule again and leaves the name to the unique index.
    refuseTakenName(UserRepository::usernameHolder(c, name, std::nullopt));
    if (owner && UserRepository::hasActiveOwner(c)) {
        throw ConflictException(kOwnerExists);
    }
}

User existingUser(Connection& c, const QString& id)
{
    std::optional<User> existing = UserRepository::findById(c, id);
    if (!existing) {
        // Does not return, so the optional below always has a value.
        throwNotFound(id);
    }
    return *std::move(existing);
}

WriteNotice usersNotice(const QString& action, const QString& details, const QString& id)
{
    // The action and id are given twice: for the description of the change and for the change
    // event in the users domain.
    return {action, details, u"user"_s, id, {{DataDomain::users, action, id}}};
}

// Throws ConflictException with `takenMessage` when `write` breaks the unique user-name index: the
// check before the write and the write are separate steps, and the index decides a race.
template <typename F> void writeMappingUnique(F&& write, const QString& takenMessage)
{
    try {
        write();
    } catch (const AppException&) {
        throw;
    } catch (const std::exception& e) {
        if (isUniqueConstraintFailure(e)) {
            throw ConflictException(takenMessage, kUsernameField);
        }
        throw;
    }
}

// The secret is taken by value and copied into the worker's function, so it does not depend on the
// caller's string while the hashing runs.
QCoro::Task<QString> hashOffThread(QString secret)
{
    co_return co_await runOnWorker([secret] { return hashSecret(secret); });
}

// One bcrypt check whether or not the account (or its PIN) exists, off the UI thread.
QCoro::Task<std::optional<User>> matchOffThread(std::optional<User> user, QString secret, bool pin)
{
    // Stays without a value for an unknown account or a missing PIN; the check below still runs
    // with it.
    std::optional<QString> hash;
    if (user) {
        hash = pin ? user->pinHash : std::optional<QString>(user->passwordHash);
    }
    bool matches = false;
    try {
        matches = co_await runOnWorker([secret, hash] { return verifySignInSecret(secret, hash); });
    } catch (const std::exception&) {
        // A check that throws counts as a wrong secret, so callers see the same empty result as
        // for a mismatch.
        matches = false;
    }
    if (!matches) {
        co_return std::nullopt;
    }
    // An inactive account is returned as well, with its hashes: callers that need an active
    // account must test `isActive` themselves.
    co_return user;
}

bool hasCaseVariantBeyondAscii(const QString& name)
{
    // Works on whole code points, so a letter written as a surrogate pair is tested as one. "é" is
    // 233 and has an upper case, so it gives true; ASCII names and letters without case, such as
    // Arabic ones, give false.
    for (const uint c : name.toUcs4()) {
        if (c >= 128 && QChar::toLower(c) != QChar::toUpper(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<User> UserRepository::findById(Connection& c, const QString& id)
{
    return BaseRepository::findById<User>(c, kTable, id);
}

// Looks for the name through the database's own comparison first, then compares lower-cased names
// in the program when letters beyond ASCII may differ in case. The name is used as given: callers
// with typed text normalise it first.
std::optional<User> UserRepository::findByUsername(Connection& c, const QString& name)
{
    if (name.isEmpty()) {
        return std::nullopt;
    }
    QueryOptions exact;
    exact.where = u"username = ?"_s;
    exact.args = {name};
    exact.limit = 1;
    if (std::optional<User> user = c.selectFrom(kTable, exact).first<User, RecordReader<User>>()) {
        return user;
    }
    // NOCASE folds ASCII letters only; "ÉLODIE" must still find "élodie".
    if (!hasCaseVariantBeyondAscii(name)) {
        return std::nullopt;
    }
    QueryOptions sameLength;
    sameLength.where = u"length(username) = ?"_s;
    // SQLite's length() counts code points while `QString::size()` counts UTF-16 units; a letter
    // outside the basic plane would be 1 there and 2 here. "ÉLODIE" gives 6, so only names of 6
    // characters are compared.
    sameLength.args = {static_cast<qint64>(name.toUcs4().size())};
    const QString lowered = name.toLower();
    Result result = c.selectFrom(kTable, sameLength);
    const User::Columns columns(result.row());
    while (result.next()) {
        // Only the user name is read from each candidate; the full record is decoded for the match
        // alone.
        if (result.row().text(columns.username).toLower() == lowered) {
            return User::fromRow(result.row(), columns);
        }
    }
    return std::nullopt;
}

bool UserRepository::hasActiveOwner(Connection& c)
{
    return count(c, kTable, u"role = ? AND is_active = 1"_s, {userRoleName(UserRole::owner)}) > 0;
}

// Leaving out `excludeId` lets an account keep or respell its own name without conflicting with
// itself.
std::optional<User> UserRepository::usernameHolder(
    Connection& c, const QString& name, const std::optional<QString>& excludeId)
{
    std::optional<User> holder = findByUsername(c, name);
    if (holder && excludeId && holder->id == *excludeId) {
        return std::nullopt;
    }
    return holder;
}

namespace {

// The conditions of a users search and their values.
struct UserSearch {
    QString where;
    SqlArgs args;
};

// Builds the condition for both the paged search and `firstMatch()`. The values must be appended
// in the order of their placeholders; the condition on active accounts has none.
UserSearch userSearch(bool includeInactive, const std::optional<QString>& text)
{
    QStringList conditions;
    UserSearch search;
    if (!includeInactive) {
        conditions << u"is_active = 1"_s;
    }
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        // User names are compared in normalised form and full names as typed. If nothing is left
        // after normalising, the trimmed text is used, since an empty name would become the
        // pattern "%" and match every account.
        QString name = normalizeUsername(trimmed);
        if (name.isEmpty()) {
            name = trimmed;
        }
        // Full names have no index, so the search reads the table whatever the plan.
        conditions << u"("_s + BaseRepository::likeMatch(u"username"_s) + u" OR "_s
                + BaseRepository::likeMatch(u"full_name"_s) + u")"_s;
        // Escaping makes a typed "%" or "_" stand for itself. The wildcard is only at the end, so
        // "ana" finds full names that begin with it but not "Mariana".
        search.args << BaseRepository::escapeLike(name) + u'%' << BaseRepository::escapeLike(trimmed) + u'%';
    }
    search.where = BaseRepository::joinConditions(conditions);
    return search;
}

const QString kByUsername = u"username ASC"_s;

} // namespace

PagedResult<User> UserRepository::search(
    Connection& c, int page, int pageSize, bool includeInactive, const std::optional<QString>& text)
{
    const UserSearch search = userSearch(includeInactive, text);
    return listPage<User>(c, kTable, search.where, search.args, kByUsername, page, pageSize);
}

// Looks at active accounts only and returns the first by user name. Without text, that is the
// first active account.
std::optional<User> UserRepository::firstMatch(Connection& c, const QString& text)
{
    const UserSearch search = userSearch(false, text);
    // The very statement of the search's first page of one, so the two share one prepared form.
    QueryOptions options;
    options.where = search.where;
    options.args = search.args;
    options.orderBy = kByUsername;
    options.limit = 1;
    options.offset = pageOffset(1, 1);
    return c.selectFrom(kTable, options).first<User, RecordReader<User>>();
}

// The coroutines take their arguments by value and copy them into the database function, which may
// run after the caller's own objects are gone.
QCoro::Task<std::optional<User>> UserRepository::findById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return findById(c, id); });
}

QCoro::Task<std::optional<User>> UserRepository::findByUsername(QString name) const
{
    co_return co_await db().run([name](Connection& c) { return findByUsername(c, name); });
}

// For names typed by a user; `findByUsername()` takes the name already normalised.
QCoro::Task<std::optional<User>> UserRepository::findByNormalizedUsername(QString typedName) const
{
    co_return co_await findByUsername(normalizeUsername(typedName));
}

// Gives the account when the password matches and nothing otherwise, without telling an unknown
// name from a wrong password.
QCoro::Task<std::optional<User>> UserRepository::verifyPassword(QString typedName, QString password) const
{
    std::optional<User> user = co_await findByNormalizedUsername(std::move(typedName));
    co_return co_await matchOffThread(std::move(user), std::move(password), false);
}

QCoro::Task<std::optional<User>> UserRepository::verifyPasswordOf(QString userId, QString password) const
{
    std::optional<User> user = co_await findById(std::move(userId));
    co_return co_await matchOffThread(std::move(user), std::move(password), false);
}

QCoro::Task<std::optional<User>> UserRepository::verifyPin(QString typedName, QString pin) const
{
    std::optional<User> user = co_await findByNormalizedUsername(std::move(typedName));
    // Stored PIN hashes are made from normalised digits, so the typed PIN must be normalised too
    // or one entered in Arabic-Indic digits would not match.
    co_return co_await matchOffThread(std::move(user), normalizeDigits(pin), true);
}

QCoro::Task<PagedResult<User>> UserRepository::search(
    int page, int pageSize, bool includeInactive, std::optional<QString> text) const
{
    co_return co_await db().run([page, pageSize, includeInactive, text](Connection& c) {
        return search(c, page, pageSize, includeInactive, text);
    });
}

QCoro::Task<bool> UserRepository::hasActiveOwner() const
{
    co_return co_await db().run([](Connection& c) { return hasActiveOwner(c); });
}

// Returns quietly when the name is free, else throws the conflict. It does not reserve the name,
// so the write must still handle a race.
QCoro::Task<> UserRepository::ensureUsernameFree(QString name, std::optional<QString> excludeId) const
{
    const std::optional<User> holder
        = co_await db().run([name, excludeId](Connection& c) { return usernameHolder(c, name, excludeId); });
    refuseTakenName(holder);
}

void UserRepository::touchLastLogin(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    // One time for both columns, so the sign-in also counts as an update of the row.
    updateById(tx, kTable, id, {{u"last_login_at"_s, now}, {u"updated_at"_s, now}});
}

// Expects finished hashes, not the plain secrets, and a transaction the caller has open. The
// stored record is returned with its id, normalised name and times filled in.
User UserRepository::create(Connection& tx, User user, QString passwordHash, std::optional<QString> pinHash,
    const Actor& /*actor*/, QString now)
{
    const QString name = ensureValidUsername(user.username);
    requireNonEmptyPin(pinHash);
    // The owner rule has no index behind it, so it is asked here, in the writing transaction.
    if (user.role == UserRole::owner && hasActiveOwner(tx)) {
        throw ConflictException(kOwnerExists);
    }
    // An id chosen by the caller is kept; only an empty one is replaced.
    if (user.id.isEmpty()) {
        user.id = newId();
    }
    user.username = name;
    user.passwordHash = std::move(passwordHash);
    user.pinHash = std::move(pinHash);
    // A new account is active and has never signed in, whatever the passed record says.
    user.lastLoginAt.reset();
    user.isActive = true;
    user.createdAt = parseIso(now).toUTC();
    user.updatedAt = user.createdAt;
    QVariantMap values = user.toRow();
    // The stored times are the exact text of `now`, not that text parsed and formatted again by
    // `toRow()`.
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    // The name was checked before the hashing; the unique index decides a race since then.
    writeMappingUnique([&] { tx.insert(kTable, values); }, usernameTakenMessage(name));
    return user;
}

// Checks the role change, then the name, then writes. Password, PIN and active state are not
// written here; they change through their own methods. The sign-in time is written from the passed
// record, so that record must carry the current one.
UserRename UserRepository::update(Connection& tx, const User& user, const Actor& /*actor*/, QString now)
{
    const User existing = existingUser(tx, user.id);
    // Only an active owner is held to the role, which keeps the till from losing its owner; an
    // inactive one may be given another role.
    if (existing.role == UserRole::owner && existing.isActive && user.role != UserRole::owner) {
        throw ValidationException(u"The owner account cannot be demoted"_s);
    }
    // Asked only when the account becomes owner, since an owner who stays owner would otherwise
    // conflict with its own row.
    if (user.role == UserRole::owner && existing.role != UserRole::owner && hasActiveOwner(tx)) {
        throw ConflictException(kOwnerExists);
    }
    const QString wanted = normalizeUsername(user.username);
    // An unchanged name is not judged again, so an account named under older rules can still be
    // edited; a change of letter case alone is a rename the account may make.
    QString next = existing.username;
    if (wanted != existing.username) {
        if (!isValidUsername(wanted)) {
            throw ValidationException(usernameRuleMessage(), kUsernameField);
        }
        // The account's own id is excluded, so finding itself under another spelling is no
        // conflict.
        refuseTakenName(usernameHolder(tx, wanted, user.id));
        next = wanted;
    }
    const QVariantMap values{
        {u"username"_s, next},
        {u"full_name"_s, user.fullName},
        {u"role"_s, userRoleName(user.role)},
        {u"phone"_s, user.phone ? QVariant(*user.phone) : QVariant()},
        {u"email"_s, user.email ? QVariant(*user.email) : QVariant()},
        {u"last_login_at"_s, user.lastLoginAt ? QVariant(dateParam(*user.lastLoginAt)) : QVariant()},
        {u"updated_at"_s, now},
    };
    writeMappingUnique([&] { updateById(tx, kTable, user.id, values); }, usernameTakenMessage(wanted));
    // Both names go back, so that the notice can tell a rename from a plain edit.
    return {existing.username, next};
}

void UserRepository::resetPassword(
    Connection& tx, const QString& id, const QString& passwordHash, const Actor& /*actor*/, QString now)
{
    updateById(tx, kTable, id, {{u"password_hash"_s, passwordHash}, {u"updated_at"_s, now}});
}

void UserRepository::setPin(Connection& tx, const QString& id, const std::optional<QString>& pinHash,
    const Actor& /*actor*/, QString now)
{
    requireNonEmptyPin(pinHash);
    // No hash writes NULL, which ends sign-in by PIN for the account.
    updateById(tx, kTable, id, {{u"pin_hash"_s, optionalValue(pinHash)}, {u"updated_at"_s, now}});
}

// Refuses one's own account before reading anything, then a missing account, then an owner, active
// or not. The name is returned for the notice.
QString UserRepository::deactivate(Connection& tx, const QString& id, const Actor& actor, QString now)
{
    if (actor.id == id) {
        throw ValidationException(
            trOr(u"users.cannotDeactivateOwnAccount"_s, u"You cannot deactivate your own account"_s));
    }
    const User existing = existingUser(tx, id);
    if (existing.role == UserRole::owner) {
        throw ValidationException(u"The owner account cannot be deactivated"_s);
    }
    updateById(tx, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
    return existing.username;
}

QString UserRepository::reactivate(Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    const User existing = existingUser(tx, id);
    // A second active owner would break the one-owner rule that create and update keep.
    if (existing.role == UserRole::owner && !existing.isActive && hasActiveOwner(tx)) {
        throw ConflictException(kOwnerExists);
    }
    updateById(tx, kTable, id, {{u"is_active"_s, 1}, {u"updated_at"_s, now}});
    return existing.username;
}

QCoro::Task<> UserRepository::touchLastLogin(QString id) const
{
    // Uses an empty notice, unlike the account changes below.
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) { touchLastLogin(tx, id, actor, now); },
        [] { return WriteNotice{}; });
}

// Runs in three steps: a quick check on the database, the hashing on a worker, then the write.
// Hashing before the write keeps the transaction from staying open during the slow part.
QCoro::Task<User> UserRepository::create(User user, QString password, std::optional<QString> pin) const
{
    user.username = ensureValidUsername(user.username);
    if (password.isEmpty()) {
        throw ValidationException(u"Password must not be empty"_s);
    }
    requireNonEmptyPin(pin);
    // Refused before the slow hashing; the core asks the owner rule again and the index decides
    // a name taken meanwhile.
    co_await db().run([name = user.username, owner = user.role == UserRole::owner](
                          Connection& c) { checkNewAccount(c, name, owner); });

    const QString passwordHash = co_await hashOffThread(password);
    std::optional<QString> pinHash;
    if (pin) {
        // Normalised here just as `verifyPin()` does, so the same PIN matches in either kind of
        // digits.
        pinHash = co_await hashOffThread(normalizeDigits(*pin));
    }
    co_return co_await write(
        currentActor(),
        [user, passwordHash, pinHash](Connection& tx, const Actor& actor, const QString& now) {
            return create(tx, user, passwordHash, pinHash, actor, now);
        },
        [](const User& stored) {
            return usersNotice(u"user.create"_s,
                u"User \""_s + stored.username + u"\" ("_s + userRoleName(stored.role) + u") created"_s,
                stored.id);
        });
}

QCoro::Task<> UserRepository::update(User user) const
{
    // Kept apart for the notice, which needs only the id and the names returned by the write.
    const QString id = user.id;
    co_await write(
        currentActor(),
        [user](
            Connection& tx, const Actor& actor, const QString& now) { return update(tx, user, actor, now); },
        [id](const UserRename& names) {
            // From "ana" to "anna" the text is: User "ana" renamed to "anna". With equal names it
            // only says updated.
            const QString details = names.before == names.after
                ? u"User \""_s + names.after + u"\" updated"_s
                : u"User \""_s + names.before + u"\" renamed to \""_s + names.after + u"\""_s;
            return usersNotice(u"user.update"_s, details, id);
        });
}

// Hashes first and opens the write afterwards. An empty password is refused here because its hash
// would no longer look empty.
QCoro::Task<> UserRepository::resetPassword(QString id, QString password) const
{
    if (password.isEmpty()) {
        throw ValidationException(u"Password must not be empty"_s);
    }
    const QString hash = co_await hashOffThread(password);
    co_await write(
        currentActor(),
        [id, hash](Connection& tx, const Actor& actor, const QString& now) {
            resetPassword(tx, id, hash, actor, now);
        },
        [id] { return usersNotice(u"user.update"_s, u"Password changed"_s, id); });
}

// No PIN clears the stored one and skips the hashing; an empty PIN is an error.
QCoro::Task<> UserRepository::setPin(QString id, std::optional<QString> pin) const
{
    requireNonEmptyPin(pin);
    std::optional<QString> hash;
    if (pin) {
        hash = co_await hashOffThread(normalizeDigits(*pin));
    }
    const bool cleared = !pin.has_value();
    co_await write(
        currentActor(),
        [id, hash](
            Connection& tx, const Actor& actor, const QString& now) { setPin(tx, id, hash, actor, now); },
        [id, cleared] {
            return usersNotice(u"user.update"_s, cleared ? u"PIN cleared"_s : u"PIN changed"_s, id);
        });
}

QCoro::Task<> UserRepository::deactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            return deactivate(tx, id, actor, now);
        },
        [id](const QString& name) {
            return usersNotice(u"user.deactivate"_s, u"User \""_s + name + u"\" deactivated"_s, id);
        });
}

QCoro::Task<> UserRepository::reactivate(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            return reactivate(tx, id, actor, now);
        },
        [id](const QString& name) {
            return usersNotice(u"user.reactivate"_s, u"User \""_s + name + u"\" reactivated"_s, id);
        });
}

// Checks a secret against a hash the caller already has, without reading the account. A check that
// throws gives false, the same as a mismatch.
QCoro::Task<bool> verifyPasswordHash(QString plain, QString hash)
{
    try {
        co_return co_await runOnWorker([plain, hash] { return verifySecret(plain, hash); });
    } catch (const std::exception&) {
        co_return false;
    }
}

// Tries a normal password check with the initial owner's name and the given password, or the
// built-in initial one when none is given. An inactive account gives false, and so does a failed
// read.
QCoro::Task<bool> defaultCredentialsInUse(UserRepository repository, std::optional<QString> initialPassword)
{
    try {
        const std::optional<User> user = co_await repository.verifyPassword(
            initialOwnerUsername(), initialPassword.value_or(initialOwnerPassword()));
        co_return user && user->isActive;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace zavod
