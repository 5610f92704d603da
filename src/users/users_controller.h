#pragma once

#include "core/change_reloader.h"
#include "core/paged_loader.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// The state and actions of the users screen: one page of accounts with its search and the
// inactive filter, and the writes on accounts, each run under `guard` and announced by
// notification. The list follows the users change events, its own writes included, so no action
// reloads it directly. Created when the screen opens, closed when it leaves. UI thread only.
class UsersController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit UsersController(UserRepository repository = UserRepository(), QObject* parent = nullptr);
    ~UsersController() override;

    // Subscribes to the users changes and loads page 1.
    void open();
    // Cancels the subscription; a load still under way is dropped when it ends.
    void close();

    QProperty<QList<User>> users;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> search;
    QProperty<bool> showInactive{false};
    QProperty<bool> busy{false};
    // The signed-in user and whether they manage accounts, following the session.
    QProperty<std::optional<User>> currentUser;
    QProperty<bool> canManageUsers{false};

    // A page beyond the end (after a deactivation, say) loads the last page instead. A failure
    // keeps the rows shown.
    QCoro::Task<> loadPage(int pageNumber);
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setShowInactive(bool flag);

    // Each action gives true when it wrote, false when a check or the write refused (already
    // reported to the user). Texts are taken as typed; the controller trims and normalises them.
    QCoro::Task<bool> createUser(QString username, QString fullName, QString phone, QString email,
        UserRole role, QString password, QString pinText);
    QCoro::Task<bool> updateUser(
        User user, QString username, QString fullName, QString phone, QString email, UserRole role);
    QCoro::Task<bool> resetPassword(User user, QString newPassword);
    // An empty PIN text clears the PIN.
    QCoro::Task<bool> setPin(User user, QString pinText);
    QCoro::Task<bool> deactivateUser(User user);
    // Asks first (a dangerous confirmation through the registered `DialogService`); only a yes
    // deactivates. Without a dialog service nothing is asked and nothing changes.
    QCoro::Task<bool> confirmAndDeactivate(User user);
    QCoro::Task<bool> reactivateUser(User user);
    QCoro::Task<bool> changeOwnPassword(QString currentPassword, QString newPassword);
    // An empty PIN text removes the signed-in user's PIN.
    QCoro::Task<bool> changeOwnPin(QString currentPassword, QString pinText);
    // Takes the signed-in user's row again when another screen or this one changed it.
    QCoro::Task<> syncCurrentUser();

private:
    // The pre-check, then `write` under `guard` titled `errorTitleKey` with the permission checked
    // again, then the success notification `messageKey` naming `username`.
    QCoro::Task<bool> manage(
        std::function<QCoro::Task<>()> write, QString errorTitleKey, QString messageKey, QString username);
    QCoro::Task<> reloadAfterChange();

    bool isSignedInUser(const QString& id) const;

    UserRepository m_repository;
    ChangeReloader m_changes;
    // Only the newest load writes the list: an older one may finish later (the second query of a
    // page that ran past the end).
    PagedLoader<PagedResult<User>> m_pages{kPageSize, &busy};
};

} // namespace zavod
