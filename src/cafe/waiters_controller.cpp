/*
 * Drives the waiters list and the actions on its cards. Searching, the disabled filter, paging and
 * change events all end in load, which reads one page with its order counts and copies it into the
 * controller's properties. Writes run through guard with the shared busy flag and check the
 * permission again inside the guarded call. They do not reload the list themselves: the
 * subscription made in open does that, until close stops it.
 */
#include "cafe/waiters_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString title()
{
    return trKey(u"waiters.title"_s);
}

QString withName(const QString& key, const QString& name)
{
    return trKey(key, {{u"name"_s, name}});
}

// The permission as the session holds it when the action starts: the screen's check ran before
// the user typed or confirmed, and the session may have changed since.
void requireManager()
{
    const SessionService* session = findSessionService();
    // With no session service there is nobody to hold the permission, so the action is refused
    // with the same exception type.
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::manageWaiters));
    }
    session->requirePermission(Permission::manageWaiters);
}

// Takes its arguments by value because the coroutine suspends during the read and must not depend
// on the controller's fields. A page below 1 is raised to 1, and an empty text means no filter.
QCoro::Task<WaiterPage> fetchWaiterPage(
    WaiterRepository repository, bool includeDisabled, int page, QString text)
{
    // The page and the counts of its waiters in one job: the counts then always belong to the
    // rows they are shown beside.
    WaiterSearchPage read = co_await repository.searchWithCounts(
        includeDisabled, std::max(page, 1), text.isEmpty() ? std::nullopt : std::optional(text));
    co_return WaiterPage{
        std::move(read.found.items), read.found.total, read.found.page, std::move(read.counts)};
}

QCoro::Task<> writeWaiter(WaiterRepository repository, std::optional<Waiter> existing, QString fullName,
    std::optional<QString> password, WaiterPermissions permissions, QString phone, std::optional<QString> pin,
    bool removePin, QString username)
{
    requireManager();
    const std::optional<QString> storedPhone = phone.isEmpty() ? std::nullopt : std::optional(phone);
    if (!existing) {
        Waiter waiter;
        waiter.id = newId();
        waiter.username = username;
        waiter.fullName = fullName;
        waiter.phone = storedPhone;
        waiter.permissions = permissions;
        waiter.isActive = true;
        waiter.hasPin = false;
        waiter.createdAt = Clock::current().now().toUTC();
        waiter.updatedAt = waiter.createdAt;
        // A missing password is passed on as empty text, which is below the minimum length and so
        // fails the password rule instead of creating an account without one.
        co_await repository.create(waiter, password.value_or(QString()), pin);
        co_return;
    }
    // The PIN has its own call because update leaves it alone. removePin wins over a typed PIN. A
    // blank PIN without removePin must skip setPin, which would read blank text as a removal; here
    // it means "keep the current one".
    if (removePin) {
        co_await repository.setPin(existing->id, std::nullopt);
    } else if (pin && !pin->trimmed().isEmpty()) {
        co_await repository.setPin(existing->id, pin);
    }
    // The session may have changed while setPin was awaited, so the permission is checked again
    // before the second write.
    requireManager();
    co_await repository.update(
        existing->copyWith(username, fullName, storedPhone, !storedPhone, std::nullopt, permissions));
}

} // namespace

WaitersController::WaitersController(QObject* parent)
    : QObject(parent)
{
    bindPermission(canManageWaiters, Permission::manageWaiters);
}

WaitersController::~WaitersController() = default;

void WaitersController::open()
{
    followPhoneServer();
    // Orders are followed as well as waiters because the counts beside each waiter come from
    // orders. These reloads pass false, so they take no overlay ticket.
    m_changes.follow(this, {DataDomain::waiters, DataDomain::orders}, u"WaitersController.reload"_s,
        [this] { return reload(false); });
    runDetached(u"WaitersController.reload"_s, reload(true));
}

void WaitersController::close()
{
    // Invalidating both loaders retires requests still under way, and taking the bindings out
    // stops the two properties from following the phone server while keeping their last values.
    m_changes.stop();
    m_pages.invalidate();
    m_overlay.invalidate();
    connectedPhones.takeBinding();
    serverAddresses.takeBinding();
}

void WaitersController::followPhoneServer()
{
    m_server = lanServerStatusOrNull();
    if (!m_server) {
        connectedPhones = QList<ConnectedPhone>();
        serverAddresses = QStringList();
        return;
    }
    // Reading the server's properties through value() inside the binding registers them as
    // dependencies, so the list is recomputed when they change. The captured server is tested at
    // each evaluation.
    connectedPhones.setBinding(
        [server = m_server] { return server ? server->connectedPhones.value() : QList<ConnectedPhone>(); });
    serverAddresses.setBinding([server = m_server] {
        return server ? serverAddressTexts(server->lanAddresses.value(), server->port.value())
                      : QStringList();
    });
}

QCoro::Task<> WaitersController::reload(bool showLoading)
{
    // Declared outside the if so that the ticket lives in the coroutine until load has finished.
    std::optional<LoadTicket> overlay;
    if (showLoading) {
        overlay = m_overlay.begin();
    }
    co_await load(m_pageWanted);
}

QCoro::Task<> WaitersController::load(int page)
{
    // Stored before the read, so a reload triggered meanwhile asks for this page and not the one
    // still on screen.
    m_pageWanted = std::max(page, 1);
    QPointer<WaitersController> self(this);
    // Filter and search text are copied now, so edits made during the read do not alter this
    // request.
    auto fetch
        = [repository = m_waiters, includeDisabled = showDisabled.value(), text = waiterSearch.value()](
              int number) { return fetchWaiterPage(repository, includeDisabled, number, text); };
    const std::optional<WaiterPage> result = co_await m_pages.load(this, m_pageWanted, fetch, title());
    // The controller may be destroyed during the await, so self is tested before any member is
    // touched. Without a result, the rows already shown stay as they are.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // Adopts the page number the read reports, which may differ from the one asked for, so later
    // reloads start from what is shown.
    m_pageWanted = result->page;
    waiterList = result->items;
    waiterTotal = result->total;
    waiterPage = result->page;
    orderCounts = result->counts;
}

QCoro::Task<> WaitersController::changePage(int page)
{
    co_await load(page);
}

QCoro::Task<> WaitersController::setSearch(QString text)
{
    waiterSearch = text.trimmed();
    // Goes back to page 1, since a page number from the previous search may not exist in the new
    // result.
    co_await load(1);
}

QCoro::Task<> WaitersController::setShowDisabled(bool show)
{
    showDisabled = show;
    co_await load(1);
}

WaiterOrderCounts WaitersController::countsOf(const QString& waiterId) const
{
    // QHash::value gives a default-constructed entry for an unknown id, so a waiter outside the
    // loaded page reads as 0 and 0.
    return orderCounts.value().value(waiterId);
}

int WaitersController::onlineCount(const QString& waiterId) const
{
    return phonesOfWaiter(connectedPhones.value(), waiterId);
}

QCoro::Task<bool> WaitersController::saveWaiter(std::optional<Waiter> waiter, QString fullName,
    std::optional<QString> password, WaiterPermissions permissions, QString phone, std::optional<QString> pin,
    bool removePin, QString username)
{
    const bool isNew = !waiter;
    auto write
        = [repository = m_waiters, waiter, fullName, password, permissions, phone, pin, removePin, username] {
              return writeWaiter(
                  repository, waiter, fullName, password, permissions, phone, pin, removePin, username);
          };
    // The success message is sent only after guard reports that the whole write went through;
    // false tells the caller that it did not.
    if (!co_await guard(this, write, title(), &busy)) {
        co_return false;
    }
    notifySuccess(title(), withName(isNew ? u"waiters.msg.created"_s : u"waiters.msg.updated"_s, fullName));
    co_return true;
}

QCoro::Task<bool> WaitersController::resetPassword(Waiter waiter, QString password)
{
    auto write = [repository = m_waiters, id = waiter.id, password] {
        // Checked inside the callable, so a refusal is thrown while guard is running it and not
        // before guard is entered.
        requireManager();
        return repository.resetPassword(id, password);
    };
    if (!co_await guard(this, write, title(), &busy)) {
        co_return false;
    }
    notifySuccess(title(), withName(u"waiters.msg.passwordReset"_s, waiter.fullName));
    co_return true;
}

QCoro::Task<> WaitersController::setActive(Waiter waiter, bool enable)
{
    auto write = [repository = m_waiters, id = waiter.id, enable] {
        requireManager();
        // The two are not exact opposites: disabling also removes the PIN and signs the phones
        // out, and enabling brings neither back.
        return enable ? repository.enable(id) : repository.disable(id);
    };
    co_await guard(this, write, title(), &busy);
}

QCoro::Task<> WaitersController::signOutDevices(Waiter waiter)
{
    auto write = [repository = m_waiters, id = waiter.id] {
        requireManager();
        return repository.signOutDevices(id);
    };
    const std::optional<int> revoked = co_await guard(this, write, title(), &busy);
    // Tests whether there is a result, not its value: 0 revoked sessions is still a success and is
    // reported with n = 0.
    if (!revoked) {
        co_return;
    }
    notifySuccess(title(),
        trKey(
            u"waiters.msg.signedOut"_s, {{u"name"_s, waiter.fullName}, {u"n"_s, QString::number(*revoked)}}));
}

// Editing and password changes only emit a signal, leaving the input to whoever listens. Of the
// direct actions, only disabling asks first. An unknown key does nothing.
QCoro::Task<> WaitersController::onCardAction(QString key, Waiter waiter)
{
    if (key == u"edit"_s) {
        Q_EMIT editRequested(waiter);
    } else if (key == u"password"_s) {
        Q_EMIT passwordRequested(waiter);
    } else if (key == u"signout"_s) {
        co_await signOutDevices(waiter);
    } else if (key == u"enable"_s) {
        co_await setActive(waiter, true);
    } else if (key == u"disable"_s) {
        DialogService* dialogs = services().find<DialogService>();
        if (!dialogs) {
            qWarning() << "WaitersController: no dialog service to confirm with; nothing changed";
            co_return;
        }
        // The dialog can stay open while the screen is closed, so the controller is watched across
        // the wait. The permission is checked later, in setActive, after the user has answered.
        QPointer<WaitersController> self(this);
        ConfirmRequest request{trKey(u"waiters.disableTitle"_s),
            withName(u"waiters.disableMessage"_s, waiter.fullName), trKey(u"waiters.disable"_s), std::nullopt,
            true};
        const bool confirmed = co_await dialogs->confirm(std::move(request));
        if (!confirmed || !stillAlive(self)) {
            co_return;
        }
        co_await setActive(waiter, false);
    }
}

} // namespace zavod
