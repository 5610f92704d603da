/*
 * Holds the audit log's filters and loads the matching page of entries. Each filter setter stores
 * its value and then loads page 1, because the old page number may not exist in the new result; a
 * refresh after a data change keeps the current page. Entries carry account ids, so the user
 * options are read before the page and rebuildUserNames() joins the two. The coroutines take a
 * QPointer to the controller before awaiting and check it before touching members again, since the
 * screen may have closed meanwhile.
 */
#include "users/audit_log_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/controller_session.h"

#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Takes the repository by value so that the coroutine frame keeps its own copy across the awaits,
// independent of the controller's lifetime.
QCoro::Task<QList<AuditUserOption>> readUserOptions(UserRepository users)
{
    QList<AuditUserOption> options;
    for (int page = 1;; ++page) {
        const PagedResult<User> result
            = co_await users.search(page, AuditLogController::kUserPageSize, true, std::nullopt);
        for (const User& user : result.items) {
            options.append({user.id, user.fullName});
        }
        // Rounds up: 401 users at 200 a page give 600 / 200 = 3 pages. A total of 0 gives 0 pages,
        // and the loop still ends after its first read.
        const int pageCount
            = (result.total + AuditLogController::kUserPageSize - 1) / AuditLogController::kUserPageSize;
        if (page >= pageCount) {
            break;
        }
    }
    // The sort is stable, so names that differ only in case keep the order in which they were
    // read.
    std::stable_sort(options.begin(), options.end(), [](const AuditUserOption& a, const AuditUserOption& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    co_return options;
}

QString errorTitle()
{
    return trKey(u"auditLogs.errorTitle"_s);
}

} // namespace

AuditLogController::AuditLogController(AuditRepository audit, UserRepository users, QObject* parent)
    : QObject(parent)
    , m_audit(audit)
    , m_users(users)
{
    bindPermission(canViewAuditLogs, Permission::viewAuditLogs);
}

AuditLogController::~AuditLogController() = default;

void AuditLogController::open()
{
    // Someone without the permission gets the refusal, and no entry is read for them.
    if (!canViewAuditLogs.value()) {
        return;
    }
    // Subscribes before the first load starts, so that a change made while it runs is not missed.
    m_changes.follow(this, {DataDomain::audit, DataDomain::users}, u"AuditLogController.refresh"_s,
        [this] { return refresh(); });
    runDetached(u"AuditLogController.load"_s, load());
}

void AuditLogController::close()
{
    m_changes.stop();
    m_pages.invalidate();
}

bool AuditLogController::hasActiveFilter() const
{
    return !search.value().isEmpty() || userFilter.value() || entityFilter.value() || actionFilter.value()
        || from.value() || to.value();
}

AuditQuery AuditLogController::queryFor(int pageNumber) const
{
    AuditQuery query;
    query.action = actionFilter.value();
    query.entity = entityFilter.value();
    // The search text is matched against the entity id, and an empty one leaves that condition out
    // of the query.
    if (!search.value().isEmpty()) {
        query.entityId = search.value();
    }
    query.from = from.value();
    query.to = to.value();
    if (const std::optional<AuditUserOption> user = userFilter.value()) {
        query.userId = user->id;
    }
    query.page = pageNumber;
    return query;
}

QString AuditLogController::shownUserName(const AuditLogEntry& entry) const
{
    // An entry with an account id falls back to its stored user name and never to the system
    // label, which is for entries without an id.
    if (entry.userId) {
        return userNames.value().value(*entry.userId, entry.username);
    }
    return entry.username.isEmpty() ? trKey(u"auditLogs.actor.system"_s) : entry.username;
}

QCoro::Task<> AuditLogController::load()
{
    QPointer<AuditLogController> self(this);
    co_await loadUserOptions();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::refresh()
{
    QPointer<AuditLogController> self(this);
    // The guard keeps a failed read of the options from ending the refresh; the page then loads
    // with the options read earlier.
    co_await guard(
        this, [this] { return loadUserOptions(); }, errorTitle());
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadPage(page.value());
}

QCoro::Task<> AuditLogController::loadPage(int pageNumber)
{
    QPointer<AuditLogController> self(this);
    // Captures the repository and the query by value, so a filter changed during the load does not
    // alter this request. The loader supplies the page number, which replaces the one in the
    // query.
    auto fetch = [audit = m_audit, query = queryFor(pageNumber)](int number) {
        AuditQuery paged = query;
        paged.page = number;
        return audit.query(paged);
    };
    const std::optional<PagedResult<AuditLogEntry>> result
        = co_await m_pages.load(this, pageNumber, fetch, errorTitle());
    // Without a result the entries, total and page stay as they were.
    if (!stillAlive(self) || !result) {
        co_return;
    }
    // The entries must be set before rebuildUserNames(), which reads them. The page number comes
    // from the result, not from the request.
    entries = result->items;
    total = result->total;
    page = result->page;
    rebuildUserNames();
}

QCoro::Task<> AuditLogController::loadUserOptions()
{
    QPointer<AuditLogController> self(this);
    // Reads into a local list and publishes it only when complete, so a failed read leaves the
    // previous options in place.
    QList<AuditUserOption> options = co_await readUserOptions(m_users);
    if (!stillAlive(self)) {
        co_return;
    }
    userOptions = std::move(options);
}

// Keeps names only for accounts on the current page. An account missing from the options gets the
// user name stored with its entry.
void AuditLogController::rebuildUserNames()
{
    QHash<QString, QString> fullNames;
    for (const AuditUserOption& option : userOptions.value()) {
        fullNames.insert(option.id, option.fullName);
    }
    QHash<QString, QString> names;
    for (const AuditLogEntry& entry : entries.value()) {
        if (entry.userId) {
            names.insert(*entry.userId, fullNames.value(*entry.userId, entry.username));
        }
    }
    userNames = std::move(names);
}

QCoro::Task<> AuditLogController::setSearch(QString text)
{
    search = text.trimmed();
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::setUser(std::optional<AuditUserOption> option)
{
    userFilter = std::move(option);
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::setEntity(std::optional<QString> entity)
{
    if (entity == entityFilter.value()) {
        co_return;
    }
    const std::optional<QString> action = actionFilter.value();
    // Actions begin with their entity and a dot. The dot matters: for the entity user, the action
    // user.login stays but users.login is cleared. Choosing no entity keeps the action.
    if (action && entity && !action->startsWith(*entity + u'.')) {
        actionFilter = std::nullopt;
    }
    entityFilter = std::move(entity);
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::setAction(std::optional<QString> action)
{
    actionFilter = std::move(action);
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::setDateRange(
    std::optional<QDateTime> fromTime, std::optional<QDateTime> toTime)
{
    from = std::move(fromTime);
    to = std::move(toTime);
    co_await loadPage(1);
}

// Resets every filter first and loads once at the end, rather than once per filter.
QCoro::Task<> AuditLogController::clearFilters()
{
    search = QString();
    userFilter = std::nullopt;
    entityFilter = std::nullopt;
    actionFilter = std::nullopt;
    from = std::nullopt;
    to = std::nullopt;
    co_await loadPage(1);
}

QCoro::Task<> AuditLogController::pickDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "AuditLogController: no dialog service to pick a date range";
        co_return;
    }
    QPointer<AuditLogController> self(this);
    const int year = Clock::current().now().toLocalTime().date().year();
    DateRangeRequest request;
    // In 2024 the choice would run from 1 January 2019 to 1 January 2025.
    request.first = QDate(year - 5, 1, 1);
    request.last = QDate(year + 1, 1, 1);
    // A range is preselected only when both ends are set, as local dates to match the days the
    // user picked.
    if (from.value() && to.value()) {
        request.initial = {from.value()->toLocalTime().date(), to.value()->toLocalTime().date()};
    }
    const std::optional<DateRange> chosen = co_await dialogs->pickDateRange(std::move(request));
    if (!chosen || !stillAlive(self)) {
        co_return;
    }
    // The end is moved to the end of its day so that entries from the last chosen day are
    // included; choosing one day twice covers that whole day.
    co_await setDateRange(startOfDay(chosen->start.startOfDay()), endOfDay(chosen->end.startOfDay()));
}

void AuditLogController::selectEntry(std::optional<AuditLogEntry> entry)
{
    selectedEntry = std::move(entry);
}

} // namespace zavod
