#include "shifts/shifts_controller.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/database_service.h"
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

struct ShiftsController::HistoryRead {
    PagedResult<Shift> page;
    // The user an operator search found, with the full name to cache.
    std::optional<std::pair<QString, QString>> found;
};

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

bool sessionHas(Permission permission)
{
    const SessionService* session = findSessionService();
    return session && session->hasPermission(permission);
}

// A refusal of the session, shown under `titleKey`; true when the action may go on.
bool permitted(Permission permission, const QString& titleKey)
{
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
    busy.setBinding([this] { return m_currentLoading.value() || m_actionsRunning.value(); });
}

ShiftsController::~ShiftsController()
{
    close();
}

void ShiftsController::open()
{
    allUsers = sessionHas(Permission::viewAllShifts);
    // The debounced delivery carries only the last event of a burst; a users change inside a
    // burst of shift events must still refresh the names, so the raw stream sets the flag.
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        QObject::disconnect(m_usersWatch);
        m_usersWatch = connect(bus, &ChangeEventBus::changed, this, [this](const DataChangeEvent& event) {
            if (event.domain == DataDomain::users) {
                m_usersChanged = true;
            }
        });
    }
    m_changes.follow(this,
        {DataDomain::shifts, DataDomain::sales, DataDomain::returns, DataDomain::expenses, DataDomain::users},
        u"ShiftsController.reloadAll"_s, [this] { return reloadAll(); });
    runDetached(u"ShiftsController.reloadAll"_s, reloadAll());
}

void ShiftsController::close()
{
    m_changes.stop();
    QObject::disconnect(m_usersWatch);
    m_currentLoads.invalidate();
    m_historyLoads.invalidate();
}

QCoro::Task<> ShiftsController::reloadAll()
{
    // Tasks start when made, so both loads run side by side.
    QCoro::Task<> current = loadCurrentShift();
    QCoro::Task<> history = loadHistory(historyPage.value());
    co_await std::move(current);
    co_await std::move(history);
}

QCoro::Task<> ShiftsController::loadCurrentShift()
{
    const std::optional<User> user = currentUser.value();
    if (!user) {
        m_currentLoads.invalidate();
        m_currentLoading = false;
        currentShift = std::nullopt;
        currentSummary = std::nullopt;
        co_return;
    }
    QPointer<ShiftsController> self(this);
    const LoadTicket ticket = m_currentLoads.begin();
    m_currentLoading = true;
    auto read = [shifts = m_shifts, userId = user->id]()
        -> QCoro::Task<std::pair<std::optional<Shift>, std::optional<ShiftSummary>>> {
        return shifts.db().run([userId](Connection& c) {
            std::pair<std::optional<Shift>, std::optional<ShiftSummary>> found;
            found.first = ShiftRepository::findOpenShift(c, userId);
            if (found.first) {
                found.second = ShiftRepository::loadSummary(c, found.first->id);
            }
            return found;
        });
    };
    const auto result = co_await guard(this, read, trKey(u"shifts.currentShift"_s));
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    m_currentLoading = false;
    if (!result) {
        co_return;
    }
    if (result->first) {
        cacheName(user->id, user->fullName, false);
    }
    currentShift = result->first;
    currentSummary = result->second;
}

QCoro::Task<OperatorFilter> ShiftsController::resolveOperatorFilter(UserRepository users, QString search)
{
    const QString text = search.trimmed();
    if (text.isEmpty()) {
        co_return OperatorFilter{};
    }
    const PagedResult<User> first = co_await users.search(1, 1, false, text);
    if (first.items.isEmpty()) {
        co_return OperatorFilter{OperatorFilter::Match::nobody, {}, {}};
    }
    co_return OperatorFilter{
        OperatorFilter::Match::user, first.items.first().id, first.items.first().fullName};
}

std::optional<QString> ShiftsController::defaultUserFilter() const
{
    if (canViewAllShifts.value() && allUsers.value()) {
        return std::nullopt;
    }
    // Nobody signed in matches no shift.
    const std::optional<User> user = currentUser.value();
    return user ? user->id : QString();
}

QCoro::Task<ShiftsController::HistoryRead> ShiftsController::readHistory(UserRepository users,
    ShiftRepository shifts, int page, std::optional<QString> search, std::optional<ShiftStatus> status,
    std::optional<QString> userFilter)
{
    HistoryRead read;
    if (search) {
        const OperatorFilter filter = co_await resolveOperatorFilter(users, *search);
        if (filter.match == OperatorFilter::Match::nobody) {
            read.page.page = 1;
            read.page.pageSize = kPageSize;
            co_return read;
        }
        if (filter.match == OperatorFilter::Match::user) {
            userFilter = filter.userId;
            read.found = std::pair(filter.userId, filter.fullName);
        }
    }
    read.page = co_await shifts.listShifts(page, status, userFilter);
    co_return read;
}

QStringList ShiftsController::namesToRefresh(const QList<Shift>& items, bool everyCached) const
{
    const QHash<QString, QString> cached = operatorNames.value();
    QStringList ids;
    if (everyCached) {
        ids = cached.keys();
    }
    for (const Shift& shift : items) {
        if (!cached.contains(shift.userId) && !ids.contains(shift.userId)) {
            ids << shift.userId;
        }
    }
    return ids;
}

QCoro::Task<QHash<QString, QString>> ShiftsController::readNames(
    UserRepository users, QStringList ids, QString unknown)
{
    co_return co_await users.db().run([ids, unknown](Connection& c) {
        QHash<QString, QString> names;
        for (const QString& id : ids) {
            const std::optional<User> user = UserRepository::findById(c, id);
            names.insert(id, user ? user->fullName : unknown);
        }
        return names;
    });
}

QCoro::Task<> ShiftsController::loadHistory(int page)
{
    QPointer<ShiftsController> self(this);
    page = std::max(page, 1);
    const LoadTicket ticket = m_historyLoads.begin();
    historyLoading = true;
    // Those who see only their own shifts are never narrowed by a search they cannot make.
    const std::optional<QString> search
        = canViewAllShifts.value() ? std::optional(operatorSearch.value()) : std::nullopt;
    const QString title = trKey(u"shifts.shiftHistory"_s);
    auto read = [users = m_users, shifts = m_shifts, page, search, status = statusFilter.value(),
                    filter = defaultUserFilter()] {
        return readHistory(users, shifts, page, search, status, filter);
    };
    const std::optional<HistoryRead> result = co_await guard(this, read, title);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    if (!result) {
        historyLoading = false;
        co_return;
    }
    if (result->found) {
        cacheName(result->found->first, result->found->second, true);
    }
    // The names are read before the page is shown, so that rows never show bare ids.
    const bool everyCached = std::exchange(m_usersChanged, false);
    const QStringList ids = namesToRefresh(result->page.items, everyCached);
    if (!ids.isEmpty()) {
        auto names = co_await guard(
            this,
            [users = m_users, ids, unknown = trKey(u"shifts.unknownOperator"_s)] {
                return readNames(users, ids, unknown);
            },
            title);
        if (!stillAlive(self)) {
            co_return;
        }
        if (names) {
            QHash<QString, QString> merged = operatorNames.value();
            merged.insert(*names);
            operatorNames = merged;
        } else if (everyCached) {
            m_usersChanged = true;
        }
        if (!ticket.isCurrent()) {
            co_return;
        }
    }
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
    PrinterService& printer = services().get<PrinterService>();
    const ShiftReport report(printer, SettingsRepository{});
    const QByteArray bytes
        = co_await report.build(ShiftReportInput{cashierName, isFinal, std::move(shift), std::move(summary)});
    co_await printer.sendBytes(bytes);
}

QCoro::Task<bool> ShiftsController::printReport(bool isFinal, Shift shift, ShiftSummary summary)
{
    const QString cashier = operatorName(shift.userId);
    co_return co_await guard(
        this, [cashier, isFinal, shift, summary] { return sendReport(cashier, isFinal, shift, summary); },
        trKey(u"shifts.printReportTitle"_s));
}

QCoro::Task<> ShiftsController::setStatusFilter(std::optional<ShiftStatus> status)
{
    statusFilter = status;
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
