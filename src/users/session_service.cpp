/*
 * Owns the signed-in user and runs the flows that change it: signing in, signing out, changing
 * one's own credentials and picking up edits to the account. Both sign-in methods verify the
 * secret through the repository and then share one completion step, which audits, stores the
 * session and announces the change. Because each database call suspends the coroutine, the session
 * may change in between; the re-reading methods therefore check again who is signed in before they
 * write. Permission checks and the identity key are computed from the current user at the time of
 * the call.
 */
#include "users/session_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "users/audit_service.h"
#include "users/current_actor.h"
#include "users/user_rules.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Both words appear in the audit text, and signIn also compares against kPinMethod to choose the
// error message.
const QString kPasswordMethod = u"password"_s;
const QString kPinMethod = u"PIN"_s;

// A row that differs only in other fields, such as the last sign-in time, counts as unchanged, so
// syncCurrentUser leaves the session value alone.
bool sameProfile(const User& a, const User& b)
{
    return a.username == b.username && a.fullName == b.fullName && a.role == b.role && a.phone == b.phone
        && a.email == b.email;
}

// Account names are at most 32 characters; a typed name may be anything, and the audit entry of a
// failed sign-in keeps only this much of it (with "…" when cut) so a huge name can't bloat the log.
constexpr qsizetype kMaxAuditedNameLength = 64;

// A name of 70 code units becomes its first 64 plus the ellipsis, 65 in all.
QString auditedTypedName(const QString& typed)
{
    if (typed.size() <= kMaxAuditedNameLength) {
        return typed;
    }
    qsizetype length = kMaxAuditedNameLength;
    // A cut between the two halves of a surrogate pair would leave an invalid lone half, so the
    // high one is dropped too and 63 units remain.
    if (typed.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return typed.left(length) + u'\u2026';
}

} // namespace

SessionService::SessionService(DatabaseService& db)
    : m_users(db)
{
}

SessionService::SessionService()
    : SessionService(DatabaseService::instance())
{
}

UserRole SessionService::role() const
{
    const std::optional<User> user = currentUser();
    if (!user) {
        throw std::logic_error("SessionService.role read while no user is logged in");
    }
    return user->role;
}

bool SessionService::hasPermission(Permission permission) const
{
    // The active flag is not consulted: only an active account signs in, and nobody can
    // deactivate the account they are signed in with.
    const std::optional<User> user = currentUser();
    return user && roleGrants(user->role, permission);
}

void SessionService::requirePermission(Permission permission) const
{
    if (!hasPermission(permission)) {
        throw PermissionDeniedException(permissionName(permission));
    }
}

User SessionService::requireUser() const
{
    const std::optional<User> user = currentUser();
    if (!user) {
        throw AuthException(u"No user is logged in"_s);
    }
    return *user;
}

// The strings are taken by value so that they live in the coroutine frame; references could dangle
// once the caller moves on during a suspension.
QCoro::Task<User> SessionService::signInWithPassword(QString username, QString password)
{
    const QString name = username.trimmed();
    std::optional<User> verified = co_await m_users.verifyPassword(name, std::move(password));
    co_return co_await signIn(std::move(verified), name, kPasswordMethod);
}

QCoro::Task<User> SessionService::signInWithPin(QString username, QString pin)
{
    const QString name = username.trimmed();
    std::optional<User> verified = co_await m_users.verifyPin(name, std::move(pin));
    co_return co_await signIn(std::move(verified), name, kPinMethod);
}

// Finishes a sign-in from the outcome of the secret check, where an empty `verified` means it
// failed. Both refusals write their audit entry before throwing, since nothing after the throw
// would run.
QCoro::Task<User> SessionService::signIn(std::optional<User> verified, QString username, QString method)
{
    // The secret was checked first: a deactivated account with a wrong secret is answered like
    // an unknown name, and only the right secret learns that the account is deactivated.
    if (!verified) {
        co_await auditUserEvent(u"user.login_failed"_s,
            u"Failed "_s + method + u" login attempt for username \""_s + auditedTypedName(username)
                + u"\""_s);
        throw AuthException(
            method == kPinMethod ? u"Invalid username or PIN"_s : u"Invalid username or password"_s);
    }
    if (!verified->isActive) {
        co_await auditUserEvent(u"user.login_failed"_s,
            u"Rejected "_s + method + u" login for deactivated account \""_s + verified->username + u"\""_s,
            verified->id);
        throw AuthException(u"This account has been deactivated"_s);
    }
    const QString id = verified->id;
    co_await m_users.touchLastLogin(id);
    // Read again after the stamp so that the session copy carries the new sign-in time, which
    // sessionIdentityKey is built from. If the row is no longer found, the verified record is used
    // instead.
    const std::optional<User> fresh = co_await m_users.findById(id);
    const User user = fresh.value_or(*verified).withoutSecrets();
    // The session is set before the entry is written, so the entry names the new user.
    setCurrentUser(user);
    co_await auditUserEvent(
        u"user.login"_s, u"User \""_s + user.username + u"\" logged in via "_s + method, id);
    // Announced last, when the session and the audit entry are already in place for whoever
    // reacts.
    emitUsersChanged(u"user.login"_s, id);
    co_return user;
}

QCoro::Task<> SessionService::logout()
{
    // This copy outlives the cleared session, and the event below still needs its id.
    const std::optional<User> user = currentUser();
    if (!user) {
        co_return;
    }
    co_await auditUserEvent(u"user.logout"_s, u"User \""_s + user->username + u"\" logged out"_s, user->id);
    setCurrentUser(std::nullopt);
    emitUsersChanged(u"user.logout"_s, user->id);
}

QCoro::Task<> SessionService::changeOwnPassword(QString currentPassword, QString newPassword)
{
    // A copy taken once, so the check, the write and the event all concern the same account even
    // if the session changes during an await.
    const User me = requireUser();
    if (!co_await m_users.verifyPasswordOf(me.id, std::move(currentPassword))) {
        throw AuthException(u"Current password is incorrect"_s, kCurrentPasswordField);
    }
    co_await m_users.resetPassword(me.id, std::move(newPassword));
    // The session is refreshed before the event goes out, so listeners that read the current user
    // find the reloaded record.
    co_await reloadCurrentUser(me);
    emitUsersChanged(u"user.update"_s, me.id);
}

QCoro::Task<> SessionService::changeOwnPin(QString currentPassword, std::optional<QString> pin)
{
    const User me = requireUser();
    // Asked before the password check, so an empty PIN is refused without a bcrypt round.
    if (pin && pin->isEmpty()) {
        throw ValidationException(u"PIN must not be empty"_s);
    }
    if (!co_await m_users.verifyPasswordOf(me.id, std::move(currentPassword))) {
        throw AuthException(u"Current password is incorrect"_s, kCurrentPasswordField);
    }
    co_await m_users.setPin(me.id, std::move(pin));
    co_await reloadCurrentUser(me);
    emitUsersChanged(u"user.update"_s, me.id);
}

QCoro::Task<> SessionService::reloadCurrentUser(User user)
{
    // Spares the database read when the account is already signed out or replaced.
    if (!isSignedInAs(user.id)) {
        co_return;
    }
    const std::optional<User> fresh = co_await m_users.findById(user.id);
    // Whoever signed out or in during the read keeps their session.
    if (!isSignedInAs(user.id)) {
        co_return;
    }
    setCurrentUser(fresh.value_or(user).withoutSecrets());
}

QCoro::Task<> SessionService::syncCurrentUser()
{
    const std::optional<User> me = currentUser();
    if (!me) {
        co_return;
    }
    // The service may be destroyed while the read is pending, and a resumed coroutine would then
    // touch freed members.
    QPointer<SessionService> self(this);
    std::optional<User> fresh;
    try {
        fresh = co_await m_users.findById(me->id);
    } catch (...) {
        // A failed read leaves the session as it was.
        co_return;
    }
    // The order matters: isSignedInAs reads a member, so it may run only after the service is
    // known to exist.
    if (!stillAlive(self) || !fresh || !isSignedInAs(me->id)) {
        co_return;
    }
    // Compared with the session as it is now, not with `me`, which may have gone stale during the
    // read. The check above ensures currentUser() holds a value.
    if (sameProfile(*fresh, *currentUser())) {
        co_return;
    }
    setCurrentUser(fresh->withoutSecrets());
}

// Does not strip hashes itself: callers pass either nullopt or a record that went through
// withoutSecrets(), and a new caller must do the same.
void SessionService::setCurrentUser(std::optional<User> user)
{
    m_currentUser.setValue(std::move(user));
}

bool SessionService::isSignedInAs(const QString& userId) const
{
    const std::optional<User> user = currentUser();
    return user && user->id == userId;
}

SessionService& sessionService()
{
    return services().get<SessionService>();
}

SessionService* findSessionService()
{
    return services().find<SessionService>();
}

bool isCashier()
{
    return sessionService().role() == UserRole::cashier;
}

QString sessionIdentityKey()
{
    // Uses the lookup that may return nullptr, so a missing service yields "anonymous" rather than
    // an exception. A user with id "u1" and no sign-in time gives "u1|".
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        return u"anonymous"_s;
    }
    return user->id + u'|' + (user->lastLoginAt ? dateParam(*user->lastLoginAt) : QString());
}

Actor SessionService::currentActor() const
{
    return actorForUser(m_currentUser.value());
}

} // namespace zavod
