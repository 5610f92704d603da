/*
 * Runs the tables screen: it loads the floor and a page of the table setup list, filters them for
 * display, and carries out card actions and table edits. open() follows data changes, starts the
 * clock and begins the first load; close() stops these and invalidates loads still under way.
 * Writes go through guard() with the shared busy flag, while reloads come from the followed data
 * domains. Coroutines that touch the controller after an await first check that it still exists.
 */
#include "cafe/tables_controller.h"

#include "cafe/periodic_rebuild.h"
#include "cafe/pos_hand_off.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString title()
{
    return trKey(u"tables.title"_s);
}

// The permission as the session holds it when the action runs: the menu was built earlier, and
// the session may have changed since.
void requirePermission(Permission permission)
{
    const SessionService* session = findSessionService();
    // Having no session counts as lacking the permission and raises the same kind of exception.
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
}

// A coroutine with by-value parameters, so its frame owns the repository and the text even after
// the lambda that called it is gone. Empty text becomes no search at all.
QCoro::Task<PagedResult<CafeTable>> searchTables(
    CafeTableRepository repository, bool includeInactive, int page, QString text)
{
    co_return co_await repository.search(
        includeInactive, std::max(page, 1), text.isEmpty() ? std::nullopt : std::optional(text));
}

// Creates a table when existing is empty and updates it otherwise. The caller passes in the floor
// count, so nothing here reaches back to the controller.
QCoro::Task<> writeTable(CafeTableRepository repository, std::optional<CafeTable> existing, QString name,
    QString area, int seats, std::optional<int> position, int floorCount)
{
    requirePermission(Permission::manageTables);
    const std::optional<QString> storedArea = emptyToNull(area);
    if (!existing) {
        CafeTable table;
        table.id = newId();
        table.name = name;
        table.area = storedArea;
        table.seats = seats;
        // Without a typed position the new table goes last: with 12 tables on the floor it gets
        // 13.
        table.position = position.value_or(floorCount + 1);
        table.isActive = true;
        table.createdAt = Clock::current().now().toUTC();
        table.updatedAt = table.createdAt;
        co_await repository.create(table);
        co_return;
    }
    // Without a typed position the table keeps its old one. The last argument is true exactly when
    // there is no area, which sets a cleared area apart from an absent value.
    co_await repository.update(
        existing->copyWith(name, storedArea, seats, position.value_or(existing->position), !storedArea));
}

QCoro::Task<int> createTables(
    CafeTableRepository repository, QString prefix, int count, QString area, int seats, int firstNumber)
{
    requirePermission(Permission::manageTables);
    const QList<CafeTable> created
        = co_await repository.createMany(prefix, count, emptyToNull(area), seats, firstNumber);
    co_return static_cast<int>(created.size());
}

} // namespace

TablesController::TablesController(RebuildTimer* clockTimer, QObject* parent)
    : QObject(parent)
    , m_askCancelReason(CafeDialogs::askCancelReason())
    , m_askUnsavedCart(CafeDialogs::unsavedCartDialog())
{
    // A timer passed in is not owned, and m_ownTimer then stays empty.
    if (!clockTimer) {
        m_ownTimer = std::make_unique<SystemRebuildTimer>();
        clockTimer = m_ownTimer.get();
    }
    m_timer = clockTimer;
    connect(clockTimer, &RebuildTimer::timeout, this, [this] { tick(); });
    // Set here so that elapsed times have a base before the first tick.
    clock = Clock::current().now();
    bindPermission(canManageTables, Permission::manageTables);
}

TablesController::~TablesController()
{
    // A timer passed in can outlive the controller and would otherwise keep running.
    if (m_timer) {
        m_timer->stop();
    }
}

void TablesController::open()
{
    // Changes are followed before the first load starts, so one that arrives during that load is
    // not missed. These reloads pass false and so leave the loading overlay alone; the first load
    // shows it.
    m_changes.follow(this, {DataDomain::tables, DataDomain::orders, DataDomain::waiters},
        u"TablesController.load"_s, [this] { return load(false); });
    if (m_timer) {
        m_timer->start(kClockPeriod);
    }
    runDetached(u"TablesController.load"_s, load(true));
}

void TablesController::close()
{
    m_changes.stop();
    if (m_timer) {
        m_timer->stop();
    }
    // Loads already under way are not stopped. Their tickets stop being current, so a floor that
    // arrives after closing is dropped in load().
    m_floorLoads.invalidate();
    m_setupPages.invalidate();
    m_overlay.invalidate();
}

void TablesController::tick()
{
    clock = Clock::current().now();
}

QCoro::Task<std::optional<TablesController::Floor>> TablesController::fetchFloor()
{
    // One trip to the database thread for the three floor reads.
    auto read = [repository = m_tables] {
        // The inner lambda uses just the connection it is given, so the database thread does not
        // touch the controller. The outer one lives in this coroutine's frame until guard() has
        // finished.
        return repository.db().run([](Connection& c) {
            return Floor{CafeTableRepository::listTablesWithOrders(c), CafeTableRepository::listAreas(c),
                WaiterRepository::listActive(c)};
        });
    };
    co_return co_await guard(this, read, title());
}

QCoro::Task<> TablesController::load(bool showLoading)
{
    // Kept in the coroutine's frame to the end, so it also spans the setup page read below.
    std::optional<LoadTicket> overlay;
    if (showLoading) {
        overlay = m_overlay.begin();
    }
    const LoadTicket ticket = m_floorLoads.begin();
    QPointer<TablesController> self(this);
    const std::optional<Floor> floor = co_await fetchFloor();
    // The controller may be gone after the await, so self is tested before anything of the
    // controller is used. A load overtaken by a later one ends here too: if A starts and then B,
    // A's floor is dropped even when it arrives last.
    if (!stillAlive(self) || !floor || !ticket.isCurrent()) {
        co_return;
    }
    clock = Clock::current().now();
    areas = floor->areas;
    // A filter on an area that no longer exists would leave visibleTables() empty, so it is
    // removed.
    if (areaFilter.value() && !floor->areas.contains(*areaFilter.value())) {
        areaFilter = std::nullopt;
    }
    activeWaiters = floor->waiters;
    // Set after the areas, the filter and the waiters, so whatever reacts to the new tables finds
    // values from the same read.
    floorTables = floor->tables;
    // Uses the page last asked for, not the page on show. If page 2 is shown and page 3 is still
    // loading, a reload reads page 3.
    co_await loadSetupPage(m_pageWanted);
}

QCoro::Task<> TablesController::loadSetupPage(int page)
{
    // Recorded before the await so that a reload in the meantime asks for the same page; numbers
    // below 1 become 1.
    m_pageWanted = std::max(page, 1);
    QPointer<TablesController> self(this);
    // The filter values are copied now, so the search runs with those in force when the page was
    // asked for.
    auto fetch = [repository = m_tables, includeInactive = showInactive.value(), text = setupSearch.value()](
                     int number) { return searchTables(repository, includeInactive, number, text); };
    const std::optional<PagedResult<CafeTable>> result
        = co_await m_setupPages.load(this, m_pageWanted, fetch, title());
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // The result may carry another page number than the one requested, and later reloads must
    // start from the page really shown.
    m_pageWanted = result->page;
    setupTables = result->items;
    setupTotal = result->total;
    setupPage = result->page;
}

QCoro::Task<> TablesController::goToSetupPage(int page)
{
    co_await loadSetupPage(page);
}

QCoro::Task<> TablesController::setSetupSearch(QString text)
{
    // Must be set before the load, which reads it. The list restarts at page 1, since the old page
    // may lie past the end of the new results.
    setupSearch = text.trimmed();
    co_await loadSetupPage(1);
}

QCoro::Task<> TablesController::setShowInactive(bool show)
{
    showInactive = show;
    co_await loadSetupPage(1);
}

void TablesController::toggleStatusFilter(TableStatus status)
{
    // Choosing the active status again clears the filter; another status replaces it.
    statusFilter = statusFilter.value() == status ? std::nullopt : std::optional(status);
}

void TablesController::setAreaFilter(std::optional<QString> area)
{
    areaFilter = std::move(area);
}

QList<TableWithOrder> TablesController::visibleTables() const
{
    const std::optional<QString> area = areaFilter.value();
    const std::optional<TableStatus> status = statusFilter.value();
    QList<TableWithOrder> shown;
    for (const TableWithOrder& table : floorTables.value()) {
        // Both sides are optionals, so a table without an area is left out whenever an area is
        // chosen.
        if (area && table.table.area != area) {
            continue;
        }
        if (status && table.status() != *status) {
            continue;
        }
        shown.append(table);
    }
    return shown;
}

int TablesController::countOf(TableStatus status) const
{
    // Counts the whole floor whatever the filters, so the counts do not move when a filter is
    // chosen.
    const QList<TableWithOrder> tables = floorTables.value();
    return static_cast<int>(std::count_if(
        tables.cbegin(), tables.cend(), [status](const TableWithOrder& t) { return t.status() == status; }));
}

QList<CafeTable> TablesController::freeTables() const
{
    QList<CafeTable> free;
    for (const TableWithOrder& table : floorTables.value()) {
        // Tests for an order and not for the available status, because an order in an unrecognised
        // state also reads as available, yet its table is taken.
        if (!table.order) {
            free.append(table.table);
        }
    }
    return free;
}

QCoro::Task<bool> TablesController::saveTable(
    std::optional<CafeTable> table, QString name, QString area, int seats, std::optional<int> position)
{
    // The values and the floor count are copied into the lambda, so the write does not depend on
    // later changes to the controller.
    auto write = [repository = m_tables, table, name, area, seats, position,
                     floorCount = static_cast<int>(floorTables.value().size())] {
        return writeTable(repository, table, name, area, seats, position, floorCount);
    };
    co_return co_await guard(this, write, title(), &busy);
}

QCoro::Task<std::optional<int>> TablesController::quickAdd(
    QString prefix, int count, QString area, int seats, int firstNumber)
{
    auto write = [repository = m_tables, prefix, count, area, seats, firstNumber] {
        return createTables(repository, prefix, count, area, seats, firstNumber);
    };
    const std::optional<int> created = co_await guard(this, write, title(), &busy);
    // Zero tables created is still a result and is announced; an empty optional skips the message.
    if (created) {
        notifySuccess(title(), trPlural(u"tables.msg.added"_s, *created));
    }
    co_return created;
}

QCoro::Task<> TablesController::setTableActive(CafeTable table, bool active)
{
    auto write = [repository = m_tables, id = table.id, active] {
        requirePermission(Permission::manageTables);
        return active ? repository.reactivate(id) : repository.deactivate(id);
    };
    co_await guard(this, write, title(), &busy);
}

void TablesController::setChoosers(ChooseFreeTable chooseTable, ChooseWaiter chooseWaiter)
{
    m_chooseTable = std::move(chooseTable);
    m_chooseWaiter = std::move(chooseWaiter);
}

QCoro::Task<> TablesController::onCardAction(TableWithOrder table, TableCardAction action)
{
    // Handled first because it is the one action that also works on a table without an order.
    if (action == TableCardAction::open) {
        co_await openTableInPos(std::move(table));
        co_return;
    }
    if (!table.order) {
        co_return;
    }
    // The choosers below wait for the user, and the controller may be destroyed before they
    // answer.
    QPointer<TablesController> self(this);
    switch (action) {
    case TableCardAction::requestBill:
        co_await requestBill(std::move(table));
        break;
    case TableCardAction::move: {
        if (!m_chooseTable) {
            qWarning() << "TablesController: no table chooser; nothing moved";
            co_return;
        }
        // The free tables are worked out when the question is asked, from the floor as last
        // loaded.
        const std::optional<CafeTable> target = co_await m_chooseTable(freeTables());
        if (!stillAlive(self) || !target) {
            co_return;
        }
        co_await moveOrder(std::move(table), *target);
        break;
    }
    case TableCardAction::waiter: {
        if (!m_chooseWaiter) {
            qWarning() << "TablesController: no waiter chooser; nothing assigned";
            co_return;
        }
        const std::optional<QString> waiterId
            = co_await m_chooseWaiter(activeWaiters.value(), table.order->waiterId);
        // An empty optional means the user cancelled, whereas an empty id is an answer:
        // assignWaiter() takes it as no waiter.
        if (!stillAlive(self) || !waiterId) {
            co_return;
        }
        co_await assignWaiter(std::move(table), waiterId);
        break;
    }
    case TableCardAction::cancel: {
        if (!m_askCancelReason) {
            qWarning() << "TablesController: no cancel question; nothing cancelled";
            co_return;
        }
        const std::optional<QString> reason = co_await m_askCancelReason();
        // No reason means the question was dismissed, and the order stays as it is.
        if (!stillAlive(self) || !reason) {
            co_return;
        }
        co_await cancelOrder(std::move(table), *reason);
        break;
    }
    // Already dealt with above; listed so that the switch names each action.
    case TableCardAction::open:
        break;
    }
}

QCoro::Task<> TablesController::openTableInPos(TableWithOrder table)
{
    const SessionService* session = findSessionService();
    // Checked before the cart question, so a user who may not sell is not asked about a cart
    // first.
    if (!session || !session->hasPermission(Permission::makeSale)) {
        notifyError(title(), trKey(u"tables.msg.noSalePermission"_s));
        co_return;
    }
    QPointer<TablesController> self(this);
    const std::optional<DraftAction> draft
        = co_await askUnsavedCartAction(pendingPosCartLineCount(), m_askUnsavedCart);
    // An empty answer is a cancel: no request is left and the screen does not change.
    if (!stillAlive(self) || !draft) {
        co_return;
    }
    PosOpenRequest request;
    // Just the table is named; the request carries no order id, even when the table has an order.
    request.tableId = table.table.id;
    request.draftAction = *draft;
    openInPos(std::move(request));
}

QCoro::Task<> TablesController::requestBill(TableWithOrder table)
{
    if (!table.order) {
        co_return;
    }
    // The actor is looked up when the lambda runs, so the bill request is recorded under whoever
    // is current at that moment.
    auto write = [orders = m_orders, id = table.order->id] { return orders.requestBill(id, currentActor()); };
    co_await guard(this, write, title(), &busy);
}

QCoro::Task<> TablesController::moveOrder(TableWithOrder table, CafeTable target)
{
    if (!table.order) {
        co_return;
    }
    auto write = [orders = m_orders, id = table.order->id, targetId = target.id] {
        // Checked inside the lambda, so a refusal is raised within guard() like a failure of the
        // write itself.
        requirePermission(Permission::makeSale);
        return orders.transferOrder(id, targetId, currentActor());
    };
    // The message waits for the write to succeed. Its names come from this coroutine's own copies,
    // so a floor reload in between cannot change them.
    if (co_await guard(this, write, title(), &busy)) {
        notifySuccess(
            title(), trKey(u"tables.msg.moved"_s, {{u"from"_s, table.table.name}, {u"to"_s, target.name}}));
    }
}

QCoro::Task<> TablesController::assignWaiter(TableWithOrder table, std::optional<QString> waiterId)
{
    if (!table.order) {
        co_return;
    }
    // An id of "w1" is passed on as it is, while an empty or absent one becomes no value, which
    // removes the waiter.
    const std::optional<QString> chosen = waiterId && !waiterId->isEmpty() ? waiterId : std::nullopt;
    auto write = [orders = m_orders, id = table.order->id, chosen] {
        return orders.assignWaiter(id, chosen, currentActor());
    };
    co_await guard(this, write, title(), &busy);
}

QCoro::Task<> TablesController::cancelOrder(TableWithOrder table, QString reason)
{
    if (!table.order) {
        co_return;
    }
    auto write = [orders = m_orders, id = table.order->id, reason] {
        // Cancelling needs the permission to void sales, where moving an order needs the one to
        // make them.
        requirePermission(Permission::voidSale);
        return orders.cancelOrder(id, currentActor(), reason);
    };
    if (co_await guard(this, write, title(), &busy)) {
        notifySuccess(title(), trKey(u"tables.msg.cancelled"_s, {{u"table"_s, table.table.name}}));
    }
}

} // namespace zavod
