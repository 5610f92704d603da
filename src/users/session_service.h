#pragma once

#include "core/actor.h"
#include "users/permission.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QBindable>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <tuple>

namespace zavod {

// Who is signed in, what they may do, and the ways in and out. Registered at start-up for the
// program's life. The current user is an observable value (read it, bind to it, or follow
// `currentUserChanged`); its copy carries no password or PIN hash. UI thread only.
class SessionService : public QObject, public ActorSource {
    Q_OBJECT
public:
    using ServiceInterfaces = std::tuple<ActorSource>;

    explicit SessionService(DatabaseService& db);
    SessionService();

    QCoro::Task<SessionService*> init() { co_return this; }

    std::optional<User> currentUser() const { return m_currentUser.value(); }
    QBindable<std::optional<User>> bindableCurrentUser()
    {
        return QBindable<std::optional<User>>(&m_currentUser);
    }
    bool isSignedIn() const { return m_currentUser.value().has_value(); }
    // The signed-in user as the author of a write (the till, "POS", when nobody is signed in).
    Actor currentActor() const override;

    // The signed-in user's role. Reading it while nobody is signed in is a programming error
    // (std::logic_error), not something to show the user.
    UserRole role() const;
    bool hasPermission(Permission permission) const;
    // PermissionDeniedException naming the permission when `hasPermission` is false.
    void requirePermission(Permission permission) const;
    // AuthException "No user is logged in" when nobody is.
    User requireUser() const;

    // The typed name is trimmed; the password is used exactly as typed. Throws AuthException.
    QCoro::Task<User> signInWithPassword(QString username, QString password);
    // The picked user's name and the typed PIN. Throws AuthException.
    QCoro::Task<User> signInWithPin(QString username, QString pin);
    // Writes "user.logout" while the user is still signed in, then clears the session. Does
    // nothing when nobody is signed in.
    QCoro::Task<> logout();

    // The signed-in user's own credentials, authorised by the current password: AuthException
    // "Current password is incorrect" when it does not match, and nothing is written.
    QCoro::Task<> changeOwnPassword(QString currentPassword, QString newPassword);
    // Nothing clears the PIN; a given PIN must not be empty.
    QCoro::Task<> changeOwnPin(QString currentPassword, std::optional<QString> pin);
    // Re-reads `user`'s row and makes it current, or keeps `user` when the row is gone; only while
    // that same account is still the one signed in.
    QCoro::Task<> reloadCurrentUser(User user);
    // After a users change: takes the signed-in user's row again when its name, full name, role,
    // phone or e-mail changed. Swallows every error.
    QCoro::Task<> syncCurrentUser();

    UserRepository& users() { return m_users; }

Q_SIGNALS:
    void currentUserChanged();

private:
    // The completion step of both sign-ins: the failure table with its audit entries, or the
    // last-sign-in stamp, the session and the "user.login" entry and event.
    QCoro::Task<User> signIn(std::optional<User> verified, QString username, QString method);
    void setCurrentUser(std::optional<User> user);
    bool isSignedInAs(const QString& userId) const;

    UserRepository m_users;
    Q_OBJECT_BINDABLE_PROPERTY(
        SessionService, std::optional<User>, m_currentUser, &SessionService::currentUserChanged)
};

// The registered session service; ServiceMissingError when there is none (a programming error).
SessionService& sessionService();
// The registered session service, or nullptr.
SessionService* findSessionService();

// Whether the signed-in user is a cashier; fails like `SessionService::role` when nobody is.
bool isCashier();

// Changes with every sign-in: the user's id, "|" and the last sign-in time as stored UTC text
// (nothing after the "|" without one); "anonymous" when nobody is signed in or there is no session
// service.
QString sessionIdentityKey();

} // namespace zavod
