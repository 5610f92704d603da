#include "users/user_repository.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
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
    if (pin && pin->isEmpty()) {
        throw ValidationException(u"PIN must not be empty"_s);
    }
}

// Why a write was refused. The database job decides and the UI thread words it, because the
// texts come from the translation tables.
enum class Refusal {
    none,
    notFound,
    usernameRule,
    usernameTaken,
    usernameTakenInactive,
    ownerExists,
    ownerDemoted,
    ownerDeactivated,
};

struct Decision {
    Refusal refusal = Refusal::none;
    QString name; // the holder of a taken name, or the stored name of the written row
    QString newName; // an update's name after the write
};

[[noreturn]] void raise(const Decision& decision, const QString& id)
{
    switch (decision.refusal) {
    case Refusal::none:
        break;
    case Refusal::notFound:
        throw NotFoundException(u"User "_s + id + u" not found"_s);
    case Refusal::usernameRule:
        throw ValidationException(usernameRuleMessage());
    case Refusal::usernameTaken:
        throw ConflictException(usernameTakenMessage(decision.name));
    case Refusal::usernameTakenInactive:
        throw ConflictException(usernameTakenInactiveMessage(decision.name));
    case Refusal::ownerExists:
        throw ConflictException(kOwnerExists);
    case Refusal::ownerDemoted:
        throw ValidationException(u"The owner account cannot be demoted"_s);
    case Refusal::ownerDeactivated:
        throw ValidationException(u"The owner account cannot be deactivated"_s);
    }
    throw std::logic_error("UserRepository: a write was refused without a reason");
}

void raiseIfRefused(const Decision& decision, const QString& id)
{
    if (decision.refusal != Refusal::none) {
        raise(decision, id);
    }
}

Decision holderRefusal(const std::optional<User>& holder)
{
    if (!holder) {
        return {};
    }
    return {holder->isActive ? Refusal::usernameTaken : Refusal::usernameTakenInactive, holder->username, {}};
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
            throw ConflictException(takenMessage);
        }
        throw;
    }
}

QCoro::Task<QString> hashOffThread(QString secret)
{
    co_return co_await runOnWorker([secret] { return hashSecret(secret); });
}

QCoro::Task<std::optional<User>> matchOffThread(std::optional<User> user, QString secret, bool pin)
{
    if (!user) {
        co_return std::nullopt;
    }
    const std::optional<QString> hash = pin ? user->pinHash : std::optional<QString>(user->passwordHash);
    if (!hash) {
        co_return std::nullopt;
    }
    const QString& stored = *hash;
    bool matches = false;
    try {
        matches = co_await runOnWorker([secret, stored] { return verifySecret(secret, stored); });
    } catch (const std::exception&) {
        matches = false;
    }
    if (!matches) {
        co_return std::nullopt;
    }
    co_return user;
}

QCoro::Task<> auditAndAnnounce(QString action, QString details, QString id)
{
    co_await logAudit({action, details, u"user"_s, id, std::nullopt});
    emitUsersChanged(action, id);
}

bool hasCaseVariantBeyondAscii(const QString& name)
{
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
    if (const std::optional<Row> row = BaseRepository::findById(c, kTable, id)) {
        return User::fromRow(*row);
    }
    return std::nullopt;
}

std::optional<User> UserRepository::findByUsername(Connection& c, const QString& name)
{
    if (name.isEmpty()) {
        return std::nullopt;
    }
    QueryOptions exact;
    exact.where = u"username = ?"_s;
    exact.args = {name};
    exact.limit = 1;
    const Rows rows = c.query(kTable, exact);
    if (!rows.isEmpty()) {
        return User::fromRow(rows.first());
    }
    // NOCASE folds ASCII letters only; "ÉLODIE" must still find "élodie".
    if (!hasCaseVariantBeyondAscii(name)) {
        return std::nullopt;
    }
    QueryOptions sameLength;
    sameLength.where = u"length(username) = ?"_s;
    sameLength.args = {static_cast<qint64>(name.toUcs4().size())};
    const QString lowered = name.toLower();
    for (const Row& row : c.query(kTable, sameLength)) {
        if (row.value(u"username"_s).toString().toLower() == lowered) {
            return User::fromRow(row);
        }
    }
    return std::nullopt;
}

bool UserRepository::hasActiveOwner(Connection& c)
{
    return count(c, kTable, u"role = ? AND is_active = 1"_s, {userRoleName(UserRole::owner)}) > 0;
}

std::optional<User> UserRepository::usernameHolder(
    Connection& c, const QString& name, const std::optional<QString>& excludeId)
{
    std::optional<User> holder = findByUsername(c, name);
    if (holder && excludeId && holder->id == *excludeId) {
        return std::nullopt;
    }
    return holder;
}

PagedResult<User> UserRepository::search(
    Connection& c, int page, int pageSize, bool includeInactive, const std::optional<QString>& text)
{
    QStringList conditions;
    SqlArgs args;
    if (!includeInactive) {
        conditions << u"is_active = 1"_s;
    }
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        QString name = normalizeUsername(trimmed);
        if (name.isEmpty()) {
            name = trimmed;
        }
        conditions << u"(username LIKE ? ESCAPE '\\' OR full_name LIKE ? ESCAPE '\\')"_s;
        args << escapeLike(name) + u'%' << escapeLike(trimmed) + u'%';
    }
    return listPage<User>(
        c, kTable, joinConditions(conditions), args, u"username ASC"_s, page, pageSize, &User::fromRow);
}

QCoro::Task<std::optional<User>> UserRepository::findById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return findById(c, id); });
}

QCoro::Task<std::optional<User>> UserRepository::findByUsername(QString name) const
{
    co_return co_await db().run([name](Connection& c) { return findByUsername(c, name); });
}

QCoro::Task<std::optional<User>> UserRepository::findByNormalizedUsername(QString typedName) const
{
    co_return co_await findByUsername(normalizeUsername(typedName));
}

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

QCoro::Task<> UserRepository::ensureUsernameFree(QString name, std::optional<QString> excludeId) const
{
    const std::optional<User> holder
        = co_await db().run([name, excludeId](Connection& c) { return usernameHolder(c, name, excludeId); });
    raiseIfRefused(holderRefusal(holder), {});
}

QCoro::Task<> UserRepository::touchLastLogin(QString id) const
{
    const QString now = nowIso();
    co_await updateById(kTable, id, {{u"last_login_at"_s, now}, {u"updated_at"_s, now}});
}

QCoro::Task<User> UserRepository::create(User user, QString password, std::optional<QString> pin) const
{
    const QString name = ensureValidUsername(user.username);
    if (password.isEmpty()) {
        throw ValidationException(u"Password must not be empty"_s);
    }
    requireNonEmptyPin(pin);
    const bool owner = user.role == UserRole::owner;
    const Decision checked = co_await db().run([name, owner](Connection& c) {
        Decision decision = holderRefusal(usernameHolder(c, name, std::nullopt));
        if (decision.refusal == Refusal::none && owner && hasActiveOwner(c)) {
            decision.refusal = Refusal::ownerExists;
        }
        return decision;
    });
    raiseIfRefused(checked, user.id);

    const QString passwordHash = co_await hashOffThread(password);
    std::optional<QString> pinHash;
    if (pin) {
        pinHash = co_await hashOffThread(normalizeDigits(*pin));
    }
    const QString now = nowIso();
    User stored = user;
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    stored.username = name;
    stored.passwordHash = passwordHash;
    stored.pinHash = pinHash;
    stored.lastLoginAt.reset();
    stored.isActive = true;
    QVariantMap values = stored.toRow();
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);

    const QString takenMessage = usernameTakenMessage(name);
    const Decision written = co_await db().transaction([values, owner, takenMessage](Connection& c) {
        // The owner rule has no index behind it, so it is asked again in the writing transaction.
        if (owner && hasActiveOwner(c)) {
            return Decision{Refusal::ownerExists, {}, {}};
        }
        writeMappingUnique([&] { c.insert(kTable, values); }, takenMessage);
        return Decision{};
    });
    raiseIfRefused(written, stored.id);
    stored = User::fromRow(values);

    co_await auditAndAnnounce(u"user.create"_s,
        u"User \""_s + name + u"\" ("_s + userRoleName(stored.role) + u") created"_s, stored.id);
    co_return stored;
}

QCoro::Task<> UserRepository::update(User user) const
{
    const QString id = user.id;
    const QString wanted = normalizeUsername(user.username);
    const bool wantedValid = isValidUsername(wanted);
    const QString takenMessage = usernameTakenMessage(wanted);
    QVariantMap values{
        {u"full_name"_s, user.fullName},
        {u"role"_s, userRoleName(user.role)},
        {u"phone"_s, user.phone ? QVariant(*user.phone) : QVariant()},
        {u"email"_s, user.email ? QVariant(*user.email) : QVariant()},
        {u"last_login_at"_s, user.lastLoginAt ? QVariant(dateParam(*user.lastLoginAt)) : QVariant()},
        {u"updated_at"_s, nowIso()},
    };
    const UserRole role = user.role;

    // One transaction: the rules are read and the row written with nothing in between.
    const Decision decision = co_await db().transaction(
        [id, wanted, wantedValid, takenMessage, values, role](Connection& c) mutable {
            const std::optional<User> existing = findById(c, id);
            if (!existing) {
                return Decision{Refusal::notFound, {}, {}};
            }
            if (existing->role == UserRole::owner && existing->isActive && role != UserRole::owner) {
                return Decision{Refusal::ownerDemoted, {}, {}};
            }
            if (role == UserRole::owner && existing->role != UserRole::owner && hasActiveOwner(c)) {
                return Decision{Refusal::ownerExists, {}, {}};
            }
            const QString old = existing->username;
            // An unchanged name is not judged again, so an account named under older rules can
            // still be edited; a change of letter case alone is a rename the account may make.
            QString next = old;
            if (wanted != old) {
                if (!wantedValid) {
                    return Decision{Refusal::usernameRule, {}, {}};
                }
                Decision taken = holderRefusal(usernameHolder(c, wanted, id));
                if (taken.refusal != Refusal::none) {
                    return taken;
                }
                next = wanted;
            }
            values.insert(u"username"_s, next);
            writeMappingUnique([&] { updateById(c, kTable, id, values); }, takenMessage);
            return Decision{Refusal::none, old, next};
        });
    raiseIfRefused(decision, id);

    const QString details = decision.name == decision.newName
        ? u"User \""_s + decision.newName + u"\" updated"_s
        : u"User \""_s + decision.name + u"\" renamed to \""_s + decision.newName + u"\""_s;
    co_await auditAndAnnounce(u"user.update"_s, details, id);
}

QCoro::Task<> UserRepository::resetPassword(QString id, QString password) const
{
    if (password.isEmpty()) {
        throw ValidationException(u"Password must not be empty"_s);
    }
    const QString hash = co_await hashOffThread(password);
    co_await updateById(kTable, id, {{u"password_hash"_s, hash}, {u"updated_at"_s, nowIso()}});
    co_await auditAndAnnounce(u"user.update"_s, u"Password changed"_s, id);
}

QCoro::Task<> UserRepository::setPin(QString id, std::optional<QString> pin) const
{
    requireNonEmptyPin(pin);
    QVariant hash;
    if (pin) {
        hash = co_await hashOffThread(normalizeDigits(*pin));
    }
    co_await updateById(kTable, id, {{u"pin_hash"_s, hash}, {u"updated_at"_s, nowIso()}});
    co_await auditAndAnnounce(u"user.update"_s, pin ? u"PIN changed"_s : u"PIN cleared"_s, id);
}

QCoro::Task<> UserRepository::deactivate(QString id) const
{
    // The users screen refuses this before it gets here; the rule holds for every other caller too.
    if (currentUserId() == id) {
        throw ValidationException(
            trOr(u"users.cannotDeactivateOwnAccount"_s, u"You cannot deactivate your own account"_s));
    }
    const QString now = nowIso();
    const Decision decision = co_await db().transaction([id, now](Connection& c) {
        const std::optional<User> existing = findById(c, id);
        if (!existing) {
            return Decision{Refusal::notFound, {}, {}};
        }
        if (existing->role == UserRole::owner) {
            return Decision{Refusal::ownerDeactivated, {}, {}};
        }
        updateById(c, kTable, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
        return Decision{Refusal::none, existing->username, {}};
    });
    raiseIfRefused(decision, id);
    co_await auditAndAnnounce(u"user.deactivate"_s, u"User \""_s + decision.name + u"\" deactivated"_s, id);
}

QCoro::Task<> UserRepository::reactivate(QString id) const
{
    const QString now = nowIso();
    const Decision decision = co_await db().transaction([id, now](Connection& c) {
        const std::optional<User> existing = findById(c, id);
        if (!existing) {
            return Decision{Refusal::notFound, {}, {}};
        }
        // A second active owner would break the one-owner rule that create and update keep.
        if (existing->role == UserRole::owner && !existing->isActive && hasActiveOwner(c)) {
            return Decision{Refusal::ownerExists, {}, {}};
        }
        updateById(c, kTable, id, {{u"is_active"_s, 1}, {u"updated_at"_s, now}});
        return Decision{Refusal::none, existing->username, {}};
    });
    raiseIfRefused(decision, id);
    co_await auditAndAnnounce(u"user.reactivate"_s, u"User \""_s + decision.name + u"\" reactivated"_s, id);
}

QCoro::Task<bool> verifyPasswordHash(QString plain, QString hash)
{
    try {
        co_return co_await runOnWorker([plain, hash] { return verifySecret(plain, hash); });
    } catch (const std::exception&) {
        co_return false;
    }
}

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
