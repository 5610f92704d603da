/*
 * Drives the paged accounts list and the account changes made from it. Filters and a page number
 * go into loadPage(), which publishes the rows, total and page. Changes to accounts are packed as
 * closures for manage(), which checks the permission, runs them under guard() and reports success;
 * the list then catches up through the "users" event, which is followed once open() has run with
 * the manage right. Changes to one's own password or PIN go through the session service instead of
 * manage().
 */
#include "users/users_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/session_service.h"
#include "users/user_rules.h"

#include <QPointer>

#include <functional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString withName(const QString& key, const QString& username)
{
    return trKey(key, {{u"username"_s, username}});
}

void notifyUser(const QString& messageKey, const QString& username)
{
    notifySuccess(trKey(u"users.notifyTitle"_s), withName(messageKey, username));
}

// The permission is checked again when the write starts: the screen's pre-check ran before the
// user typed, and the session may have changed since.
QCoro::Task<> asManager(std::function<QCoro::Task<>()> write)
{
    // A QCoro task starts running as soon as its function is called, so the write arrives as a
    // function: a ready-made Task would already be under way before this check. Taken by value,
    // the closure and the repository it captured stay in this frame until the write ends.
    sessionService().requirePermission(Permission::manageUsers);
    co_await write();
}

QCoro::Task<> withoutValue(QCoro::Task<User> write)
{
    // Drops the record that create() returns, so the write fits the Task<> signature manage()
    // takes.
    co_await std::move(write);
}

} // namespace

UsersController::UsersController(UserRepository repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
    bindSignedInUser(currentUser);
    bindPermission(canManageUsers, Permission::manageUsers);
}

UsersController::~UsersController() = default;

void UsersController::open()
{
    // Someone who may not manage accounts sees only their own card: no account is read at all.
    if (!canManageUsers.value()) {
        return;
    }
    // Following starts before the first load, so a change announced while that load is running can
    // still trigger a reload.
    m_changes.follow(this, {DataDomain::users}, u"UsersController.reloadAfterChange"_s,
        [this] { return reloadAfterChange(); });
    runDetached(u"UsersController.loadPage"_s, loadPage(1));
}

void UsersController::close()
{
    // A reloadAfterChange() still waiting for the session checks isFollowing() when it resumes, so
    // it loads nothing once following has stopped.
    m_changes.stop();
    m_pages.invalidate();
}

QCoro::Task<> UsersController::loadPage(int pageNumber)
{
    // The controller can be destroyed while the page loads, so members are touched after the wait
    // only once self is checked. The filters are copied into fetch, and a later change to them
    // does not alter a running query.
    QPointer<UsersController> self(this);
    const std::optional<QString> text
        = search.value().isEmpty() ? std::nullopt : std::optional(search.value());
    auto fetch = [repository = m_repository, inactive = showInactive.value(), text](
                     int number) { return repository.search(number, kPageSize, inactive, text); };
    const std::optional<PagedResult<User>> result
        = co_await m_pages.load(this, pageNumber, fetch, trKey(u"users.errUsers"_s));
    // Without a result the previous rows, total and page stay together as they were.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    users = result->items;
    total = result->total;
    page = result->page;
}

QCoro::Task<> UsersController::setSearch(QString text)
{
    search = std::move(text);
    // A changed filter can leave fewer pages, so the number shown before may no longer exist.
    co_await loadPage(1);
}

QCoro::Task<> UsersController::setShowInactive(bool flag)
{
    showInactive = flag;
    co_await loadPage(1);
}

QCoro::Task<bool> UsersController::manage(
    std::function<QCoro::Task<>()> write, QString errorTitleKey, QString messageKey, QString username)
{
    if (!ensureCanManageUsers()) {
        co_return false;
    }
    auto checked = [write] { return asManager(write); };
    if (!co_await guard(this, checked, trKey(errorTitleKey))) {
        co_return false;
    }
    // From here on only values held in this frame are used, so the controller may be gone by the
    // time guard() returns.
    notifyUser(messageKey, username);
    co_return true;
}

QCoro::Task<bool> UsersController::createUser(QString username, QString fullName, QString phone,
    QString email, UserRole role, QString password, QString pinText)
{
    User user;
    user.id = newId();
    user.username = normalizeUsername(username);
    user.fullName = fullName.trimmed();
    user.phone = emptyToNull(phone);
    user.email = emptyToNull(email);
    user.role = role;
    user.isActive = true;
    user.createdAt = Clock::current().now().toUTC();
    user.updatedAt = user.createdAt;
    // The PIN is read while the closure is built; blank input creates the account without one.
    auto write = [repository = m_repository, user, password, pin = pinFromInput(pinText)] {
        return withoutValue(repository.create(user, password, pin));
    };
    co_return co_await manage(write, u"users.errCreateUser"_s, u"users.createdMessage"_s, user.username);
}

QCoro::Task<bool> UsersController::updateUser(
    User user, QString username, QString fullName, QString phone, QString email, UserRole role)
{
    // Starting from the given record keeps its id, which picks the row, and its last sign-in,
    // which update() writes as well.
    User edited = std::move(user);
    edited.username = normalizeUsername(username);
    edited.fullName = fullName.trimmed();
    edited.phone = emptyToNull(phone);
    edited.email = emptyToNull(email);
    edited.role = role;
    edited.updatedAt = Clock::current().now().toUTC();
    auto write = [repository = m_repository, edited] { return repository.update(edited); };
    co_return co_await manage(write, u"users.errUpdateUser"_s, u"users.updatedMessage"_s, edited.username);
}

QCoro::Task<bool> UsersController::resetPassword(User user, QString newPassword)
{
    auto write = [repository = m_repository, id = user.id, newPassword] {
        return repository.resetPassword(id, newPassword);
    };
    co_return co_await manage(
        write, u"users.errResetPassword"_s, u"users.passwordResetMessage"_s, user.username);
}

QCoro::Task<bool> UsersController::setPin(User user, QString pinText)
{
    const std::optional<QString> pin = pinFromInput(pinText);
    auto write = [repository = m_repository, id = user.id, pin] { return repository.setPin(id, pin); };
    // Blank input becomes no PIN and clears the stored one, hence the two messages.
    co_return co_await manage(write, u"users.errSetPin"_s,
        pin ? u"users.pinSetMessage"_s : u"users.pinClearedMessage"_s, user.username);
}

QCoro::Task<bool> UsersController::deactivateUser(User user)
{
    // manage() asks again, but asking here first gives a user without the right the permission
    // notice rather than the own-account one.
    if (!ensureCanManageUsers()) {
        co_return false;
    }
    if (isSignedInUser(user.id)) {
        notifyError(trKey(u"users.errDeactivateUser"_s), trKey(u"users.cannotDeactivateOwnAccount"_s));
        co_return false;
    }
    auto write = [repository = m_repository, id = user.id] { return repository.deactivate(id); };
    co_return co_await manage(
        write, u"users.errDeactivateUser"_s, u"users.deactivatedMessage"_s, user.username);
}

bool UsersController::isSignedInUser(const QString& id) const
{
    const std::optional<User> me = currentUser.value();
    return me && me->id == id;
}

QCoro::Task<bool> UsersController::confirmAndDeactivate(User user)
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "UsersController: no dialog service to confirm a deactivation; nothing changed";
        co_return false;
    }
    QPointer<UsersController> self(this);
    ConfirmRequest request{trKey(u"users.deactivateTitle"_s),
        withName(u"users.deactivateMessage"_s, user.username), trKey(u"users.deactivateConfirm"_s),
        std::nullopt, true};
    const bool confirmed = co_await dialogs->confirm(std::move(request));
    // The controller may be destroyed while the dialog is open, and deactivateUser() reads its
    // members, so self is checked before the call.
    if (!confirmed || !stillAlive(self)) {
        co_return false;
    }
    co_return co_await deactivateUser(std::move(user));
}

QCoro::Task<bool> UsersController::reactivateUser(User user)
{
    auto write = [repository = m_repository, id = user.id] { return repository.reactivate(id); };
    co_return co_await manage(
        write, u"users.errReactivateUser"_s, u"users.reactivatedMessage"_s, user.username);
}

QCoro::Task<bool> UsersController::changeOwnPassword(QString currentPassword, QString newPassword)
{
    auto change = [currentPassword, newPassword] {
        return sessionService().changeOwnPassword(currentPassword, newPassword);
    };
    if (!co_await guard(this, change, trKey(u"users.errChangePassword"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"users.passwordNotifyTitle"_s), trKey(u"users.passwordChangedMessage"_s));
    co_return true;
}

QCoro::Task<bool> UsersController::changeOwnPin(QString currentPassword, QString pinText)
{
    const std::optional<QString> pin = pinFromInput(pinText);
    auto change = [currentPassword, pin] { return sessionService().changeOwnPin(currentPassword, pin); };
    if (!co_await guard(this, change, trKey(u"users.errChangePin"_s))) {
        co_return false;
    }
    notifySuccess(trKey(u"users.pinNotifyTitle"_s),
        trKey(pin ? u"users.pinSetSelfMessage"_s : u"users.pinClearedSelfMessage"_s));
    co_return true;
}

QCoro::Task<> UsersController::syncCurrentUser()
{
    if (SessionService* session = findSessionService()) {
        co_await session->syncCurrentUser();
    }
}

QCoro::Task<> UsersController::reloadAfterChange()
{
    QPointer<UsersController> self(this);
    // The session is brought up to date first, as the change may concern the signed-in account.
    // The wait leaves room for close() or destruction, so both are checked before page is read;
    // reloading that page keeps the user's place in the list.
    co_await syncCurrentUser();
    if (!stillAlive(self) || !m_changes.isFollowing()) {
        co_return;
    }
    co_await loadPage(page.value());
}

} // namespace zavod
