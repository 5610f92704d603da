/*
 * Creates test accounts and signs them in without a bcrypt round for each, by giving them one
 * shared hash of the test password. Creation stores that hash in the row; sign-in later recognises
 * it by comparing texts and then does the remaining steps itself. Whatever the shortcut cannot
 * vouch for goes to the session service, and a user the rules refuse comes back as nothing.
 */
#include "support/test_accounts.h"

#include "core/actor.h"
#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "data/base_repository.h"
#include "data/seed.h"
#include "support/template_database.h"
#include "users/audit_service.h"
#include "users/session_service.h"
#include "users/user_repository.h"
#include "users/user_role.h"
#include "users/user_rules.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Compares hash texts and never runs bcrypt. Each bcrypt hash has its own salt, so an account
// whose test password was hashed separately gives false here and takes the real sign-in.
bool knownToMatch(const QString& hash, const QString& password)
{
    if (password == kTestPassword) {
        return hash == testPasswordHash();
    }
    const QString owner = firstRunOwnerPasswordHash();
    // The owner's hash is empty until a first-run database is written, and an empty stored hash
    // must not count as a match.
    return password == initialOwnerPassword() && !owner.isEmpty() && hash == owner;
}

} // namespace

QString testPasswordHash()
{
    static const QString hash
        = keptBesideProgram(u"test-password"_s, [] { return hashSecret(kTestPassword); });
    return hash;
}

QCoro::Task<std::optional<User>> createWithTestPassword(const UserRepository& users, User user)
{
    try {
        // The returned form replaces the given name, so the check below and the stored row use the
        // same text.
        user.username = ensureValidUsername(user.username);
    } catch (const ValidationException&) {
        co_return std::nullopt;
    }
    const bool allowed = co_await users.db().run(
        [name = user.username, owner = user.role == UserRole::owner](Connection& c) {
            // A taken name refuses any role; an existing active owner refuses only another owner.
            return !UserRepository::usernameHolder(c, name, std::nullopt)
                && !(owner && UserRepository::hasActiveOwner(c));
        });
    if (!allowed) {
        co_return std::nullopt;
    }
    // The hash is captured while the closure is built, so a first-time bcrypt run happens before
    // the write job, not inside it.
    co_return co_await users.write(
        currentActor(),
        [user, hash = testPasswordHash()](Connection& tx, const Actor& actor, const QString& now) {
            return UserRepository::create(tx, user, hash, std::nullopt, actor, now);
        },
        [](const User& stored) {
            const QString action = u"user.create"_s;
            return WriteNotice{action,
                u"User \""_s + stored.username + u"\" ("_s + userRoleName(stored.role) + u") created"_s,
                u"user"_s, stored.id, {{DataDomain::users, action, stored.id}}};
        });
}

QCoro::Task<User> signInKnown(SessionService& session, QString username, QString password)
{
    const UserRepository& users = session.users();
    const std::optional<User> account = co_await users.findByNormalizedUsername(username.trimmed());
    if (!account || !account->isActive || !knownToMatch(account->passwordHash, password)) {
        co_return co_await session.signInWithPassword(std::move(username), std::move(password));
    }
    const QString id = account->id;
    co_await users.touchLastLogin(id);
    // Read again so that the session's user carries the new sign-in stamp; if the row is gone, the
    // earlier copy serves.
    const std::optional<User> fresh = co_await users.findById(id);
    const User user = fresh.value_or(*account).withoutSecrets();
    // The session is set before the entry is written, so the entry names the new user.
    session.bindableCurrentUser().setValue(user);
    co_await auditUserEvent(
        u"user.login"_s, u"User \""_s + user.username + u"\" logged in via password"_s, id);
    emitUsersChanged(u"user.login"_s, id);
    co_return user;
}

} // namespace zavod::test
