/*
 * Keeps the signed-in user's open shift and a filtered page of the shift history in step with the
 * database. Opening subscribes to change events and starts a full load; later events in the
 * followed domains run the same reload. Each load takes a ticket and shows its shift or page only
 * while that ticket is current, so a slow older read cannot replace a newer one. Opening and
 * closing a shift check the session's permission first, run under a guard that turns a failure
 * into an empty result, and leave the refresh to the change event of the write.
 */
#include "shifts/shifts_controller.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/settings_repository.h"
#include "printing/printer_service.h"
#include "shifts/shift_report.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The permission as the session holds it now; nobody signed in holds none.
void requireSessionPermission(Permission permission)
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
}

// Asks without throwing, for choosing what to show; the answer is no when there is no session.
bool sessionHas(Permission permission)
{
    const SessionService* session = findSessionService();
    return session && session->hasPermission(permission);
}

// A refusal of the session, shown under `titleKey`; true when the action may go on.
bool permitted(Permission permission, const QString& titleKey)
{
    // Only a refusal is turned into a message here; any other exception passes on to the caller.
    try {
        requireSessionPermission(permission);
        return true;
    } catch (const PermissionDeniedException& denied) {
        notifyError(trKey(titleKey), denied.message());
        return false;
    }
}

} // namespace

ShiftsController::ShiftsController(QObject* parent)
    : QObject(parent)
{
    bindSignedInUser(currentUser);
    bindPermission(canOpenShift, Permission::openShift);
    bindPermission(canCloseShift, Permission::closeShift);
    bindPermission(canViewAllShifts, Permission::viewAllShifts);
    // History loads have their own flag and do not make the screen busy.
    busy.setBinding([this] { return m_currentLoading.value() || m_actionsRunning.value(); });
}

ShiftsController::~ShiftsController()
{
    close();
}

void ShiftsController::open()
{
    // Set before the first load, because the history's user filter depends on it.
    allUsers = sessionHas(Permission::viewAllShifts);
    // The debounced delivery carries only the last event of a burst; a users change inside a
    // burst of shift events must still refresh the names, so the raw stream sets the flag.
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        // Dropping the earlier connection keeps a repeated open() from listening twice.
        QObject::disconnect(m_usersWatch);
        m_usersWatch = connect(bus, &ChangeEventBus::changed, this, [this](const DataChangeEvent& event) {
            if (event.domain == DataDomain::users) {
                m_usersChanged = true;
            }
        });
    }
    // Sales, returns and expenses are followed as well as shifts, because the open shift's summary
    // is computed from them.
    m_changes.follow(this,
        {DataDomain::shifts, DataDomain::sales, DataDomain::returns, DataDomain::expenses, DataDomain::users},
        u"ShiftsController.reloadAll"_s, [this] { return reloadAll(); });
    runDetached(u"ShiftsController.reloadAll"_s, reloadAll());
}

void ShiftsController::close()
{
    m_changes.stop();
    QObject::disconnect(m_usersWatch);
    // Reads already under way still finish, but their tickets are no longer current, so they
    // publish no shift or page.
    m_currentLoads.invalidate();
    m_historyLoads.invalidate();
}

QCoro::Task<> ShiftsController::reloadAll()
{
    // Tasks start when made, so both loads run side by side.
    QCoro::Task<> current = loadCurrentShift();
    // A reload stays on the page being shown.
    QCoro::Task<> history = loadHistory(historyPage.value());
    co_await std::move(current);
    co_await std::move(history);
}

QCoro::Task<> ShiftsController::loadCurrentShift()
{
    const std::optional<User> user = currentUser.value();
    if (!user) {
        // Without this, a read begun for the previous user could put that user's shift back. Such
        // a read now returns before it clears the loading flag, so the flag is cleared here.
        m_currentLoads.invalidate();
        m_currentLoading = false;
        currentShift = std::nullopt;
        currentSummary = std::nullopt;
        co_return;
    }
    QPointer<ShiftsController> self(this);
    const LoadTicket ticket = m_currentLoads.begin();
    m_currentLoading = true;
    auto read = [shifts = m_shifts, userId = user->id] { return shifts.openShiftState(userId); };
    const auto result = co_await guard(this, read, trKey(u"shifts.currentShift"_s));
    // The controller may be destroyed during the wait, so this test must come before any member is
    // touched. An outdated read leaves the loading flag alone, since it belongs to whichever load
    // came after.
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    m_currentLoading = false;
    // After a failed read the shift and summary already on screen stay.
    if (!result) {
        co_return;
    }
    if (result->shift) {
        cacheName(user->id, user->fullName, false);
    }
    currentShift = result->shift;
    currentSummary = result->summary;
}

std::optional<QString> ShiftsController::defaultUserFilter() const
{
    // Both are needed: switching to all users has no effect without the permission.
    if (canViewAllShifts.value() && allUsers.value()) {
        return std::nullopt;
    }
    // Nobody signed in matches no shift.
    const std::optional<User> user = currentUser.value();
    return user ? user->id : QString();
}

QCoro::Task<> ShiftsController::loadHistory(int page)
{
    QPointer<ShiftsController> self(this);
    const LoadTicket ticket = m_historyLoads.begin();
    historyLoading = true;
    ShiftHistoryQuery query;
    query.page = std::max(page, 1);
    // Those who see only their own shifts are never narrowed by a search they cannot make.
    if (canViewAllShifts.value()) {
        query.search = operatorSearch.value();
    }
    query.status = statusFilter.value();
    query.userFilter = defaultUserFilter();
    query.cachedIds = operatorNames.value().keys();
    // The flag is taken and cleared as the request is made, so a users change that arrives during
    // the read sets it again for the next load.
    query.everyCached = std::exchange(m_usersChanged, false);
    query.unknownName = trKey(u"shifts.unknownOperator"_s);
    auto read = [shifts = m_shifts, query] { return shifts.readHistory(query); };
    const std::optional<ShiftHistoryRead> result
        = co_await guard(this, read, trKey(u"shifts.shiftHistory"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    if (!result) {
        // The names of every cached operator are still to be read again.
        m_usersChanged = m_usersChanged || query.everyCached;
        if (ticket.isCurrent()) {
            historyLoading = false;
        }
        co_return;
    }
    // Names are merged even when the page is outdated, because they hold for any page. This read
    // has also used up the refresh flag, so dropping its names would lose the refresh.
    QHash<QString, QString> names = operatorNames.value();
    if (result->found) {
        names.insert(result->found->first, result->found->second);
    }
    names.insert(result->names);
    operatorNames = names;
    if (!ticket.isCurrent()) {
        co_return;
    }
    // The page comes from the result because it can differ from the one requested: a search
    // without a match on page 4 returns page 1.
    historyPage = result->page.page;
    historyTotal = result->page.total;
    historyItems = result->page.items;
    historyLoading = false;
}

void ShiftsController::cacheName(const QString& userId, const QString& name, bool replace)
{
    QHash<QString, QString> names = operatorNames.value();
    if (!replace && names.contains(userId)) {
        return;
    }
    names.insert(userId, name);
    operatorNames = names;
}

// Until a name is cached, the id itself is shown.
QString ShiftsController::operatorName(const QString& userId) const
{
    return operatorNames.value().value(userId, userId);
}

QCoro::Task<std::optional<ShiftSummary>> ShiftsController::loadSummary(QString shiftId)
{
    co_return co_await guard(
        this, [shifts = m_shifts, shiftId] { return shifts.loadSummary(shiftId); },
        trKey(u"shifts.shiftSummaryTitle"_s));
}

QCoro::Task<std::optional<Shift>> ShiftsController::openShift(qint64 openingCash)
{
    const QString title = u"shifts.openShiftTitle"_s;
    const std::optional<User> user = currentUser.value();
    if (!user) {
        notifyError(trKey(title), trKey(u"shifts.noUserLoggedIn"_s));
        co_return std::nullopt;
    }
    if (!permitted(Permission::openShift, title)) {
        co_return std::nullopt;
    }
    QPointer<ShiftsController> self(this);
    const LoadTicket running = m_actions.begin();
    const std::optional<Shift> opened = co_await guard(
        this,
        [shifts = m_shifts, openingCash, userId = user->id] { return shifts.openShift(openingCash, userId); },
        trKey(title));
    if (opened) {
        notifySuccess(trKey(u"shifts.shift"_s), trKey(u"shifts.shiftOpened"_s));
    }
    co_return opened;
}

QCoro::Task<std::optional<Shift>> ShiftsController::closeShift(
    Shift shift, qint64 countedCash, std::optional<QString> notes)
{
    const QString title = u"shifts.closeShiftTitle"_s;
    if (!permitted(Permission::closeShift, title)) {
        co_return std::nullopt;
    }
    const LoadTicket running = m_actions.begin();
    // Only the id is taken from `shift`; its figures may be old, and the repository computes the
    // expected cash anew.
    const std::optional<Shift> closed = co_await guard(
        this,
        [shifts = m_shifts, id = shift.id, countedCash, notes] {
            return shifts.closeShift(id, countedCash, notes);
        },
        trKey(title));
    if (closed) {
        notifySuccess(trKey(u"shifts.shift"_s), trKey(u"shifts.shiftClosed"_s));
    }
    co_return closed;
}

QCoro::Task<std::optional<Shift>> ShiftsController::closeAndPrint(Shift shift, CloseShiftResult counted)
{
    QPointer<ShiftsController> self(this);
    const std::optional<Shift> closed = co_await closeShift(shift, counted.countedCash, counted.notes);
    if (!closed || !stillAlive(self)) {
        co_return closed;
    }
    // Read after the closing so that the report carries the expected cash just fixed. If this or
    // the printing fails, the closed shift is still returned, because the closing itself has
    // already succeeded.
    const std::optional<ShiftSummary> summary = co_await loadSummary(closed->id);
    if (!summary || !stillAlive(self)) {
        co_return closed;
    }
    co_await printReport(true, *closed, *summary);
    co_return closed;
}

QCoro::Task<> ShiftsController::sendReport(
    QString cashierName, bool isFinal, Shift shift, ShiftSummary summary)
{
    // Uses no state of the controller. The report is a local of this coroutine and holds a
    // reference to the printer, so it stays alive while its build is awaited.
    PrinterService& printer = services().get<PrinterService>();
    const ShiftReport report(printer, SettingsRepository{});
    const QByteArray bytes
        = co_await report.build(ShiftReportInput{cashierName, isFinal, std::move(shift), std::move(summary)});
    co_await printer.sendBytes(bytes);
}

QCoro::Task<bool> ShiftsController::printReport(bool isFinal, Shift shift, ShiftSummary summary)
{
    // Resolved before the job is made, since sendReport cannot reach the name cache.
    const QString cashier = operatorName(shift.userId);
    co_return co_await guard(
        this, [cashier, isFinal, shift, summary] { return sendReport(cashier, isFinal, shift, summary); },
        trKey(u"shifts.printReportTitle"_s));
}

QCoro::Task<> ShiftsController::setStatusFilter(std::optional<ShiftStatus> status)
{
    statusFilter = status;
    // Another filter gives another list, in which the old page number has no meaning, so reading
    // starts at page 1.
    co_await loadHistory(1);
}

QCoro::Task<> ShiftsController::setAllUsers(bool on)
{
    allUsers = on;
    co_await loadHistory(1);
}

QCoro::Task<> ShiftsController::setOperatorSearch(QString text)
{
    operatorSearch = text;
    co_await loadHistory(historyPage.value());
}

} // namespace zavod
