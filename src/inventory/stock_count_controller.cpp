/*
 * Runs a stock count from start to completion or cancellation and keeps the published properties
 * in step with the database. An action checks permission and state, writes through the repository
 * inside `guard`, and only after a successful write changes the properties and reloads.
 * `loadAudits` settles the current count first, because the lines are read by its id, and reads
 * the history last. Code that touches members after a `co_await` first checks through a `QPointer`
 * that the controller still exists, and the two list fetches also check a load ticket before they
 * publish.
 */
#include "inventory/stock_count_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "inventory/inventory_permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

StockCountController::StockCountController(DatabaseService& db, QProperty<bool>& busy, QObject* parent)
    : QObject(parent)
    , m_audits(db)
    , m_busy(busy)
{
}

void StockCountController::close()
{
    // A fetch tests its ticket after its read, so one that is still waiting returns without
    // publishing its page.
    m_historyLoads.invalidate();
    m_lineLoads.invalidate();
}

QCoro::Task<bool> StockCountController::startAudit(std::optional<QString> categoryId, QString notes)
{
    const QString errorTitle = trKey(u"inventory.notify.audit"_s);
    // Asked first: a signed-out till has no permissions either, and being told to sign in is the
    // answer that helps.
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        notifyError(errorTitle, trKey(u"inventory.msg.auditLoginRequired"_s));
        co_return false;
    }
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    if (currentAudit.value()) {
        notifyError(errorTitle, trKey(u"inventory.msg.auditInProgress"_s));
        co_return false;
    }
    QPointer<StockCountController> self(this);
    const std::optional<QString> trimmedNotes = emptyToNull(notes);
    // The lambda works on copies of the repository and the values, so the write does not read this
    // controller's members while it is under way.
    const std::optional<InventoryAudit> started = co_await guard(
        this,
        [audits = m_audits, categoryId, trimmedNotes, userId = user->id] {
            return audits.startAudit(categoryId, trimmedNotes, userId);
        },
        errorTitle, &m_busy);
    // A count that was stored is reported as true even when the controller has gone meanwhile;
    // only the property updates and the notification are skipped.
    if (!started || !stillAlive(self)) {
        co_return started.has_value();
    }
    currentAudit = *started;
    linesPage = 1;
    // `loadAudits` fetches this page, not `linesPage`, so both have to go back to 1 for the new
    // count.
    m_linesWanted = 1;
    lineSearch = QString();
    uncountedOnly = false;
    // The reload has a guard of its own: when it fails, the failure is reported but the result
    // stays true, because the count is already stored.
    co_await guard(
        this, [this] { return loadAudits(); }, errorTitle);
    if (stillAlive(self)) {
        notifySuccess(errorTitle, trKey(u"inventory.msg.auditStarted"_s));
    }
    co_return true;
}

QCoro::Task<bool> StockCountController::recordCount(InventoryAuditItem line, double counted)
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    const QString errorTitle = trKey(u"inventory.notify.audit"_s);
    QPointer<StockCountController> self(this);
    // No busy flag is passed here, unlike when a count is started, completed or cancelled.
    const bool stored = co_await guard(
        this, [audits = m_audits, id = line.id, counted] { return audits.recordAuditCount(id, counted); },
        errorTitle);
    if (!stored || !stillAlive(self)) {
        co_return stored;
    }
    co_await guard(
        this, [this] { return fetchAuditLines(m_linesWanted); }, errorTitle);
    co_return true;
}

QCoro::Task<bool> StockCountController::completeAudit(bool reconcile)
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    // A copy, so the write goes to the count that was current at the call, even if a reload
    // changes `currentAudit` during the wait.
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return false;
    }
    const QString errorTitle = trKey(u"inventory.notify.audit"_s);
    QPointer<StockCountController> self(this);
    const bool done = co_await guard(
        this, [audits = m_audits, id = audit->id, reconcile] { return audits.completeAudit(id, reconcile); },
        errorTitle, &m_busy);
    if (!done || !stillAlive(self)) {
        co_return done;
    }
    // Emptied before the reload rather than by it: if the reload failed, the finished count would
    // otherwise stay on show and `startAudit` would go on refusing a new one.
    currentAudit = std::nullopt;
    clearAuditLines();
    co_await guard(
        this, [this] { return loadAudits(); }, errorTitle);
    if (stillAlive(self)) {
        // The choice names the outcome, also when no line needed a change.
        notifySuccess(errorTitle,
            trKey(reconcile ? u"inventory.msg.auditCompletedReconciled"_s
                            : u"inventory.msg.auditCompletedNoAdjust"_s));
    }
    co_return true;
}

QCoro::Task<bool> StockCountController::cancelAudit()
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return false;
    }
    const QString errorTitle = trKey(u"inventory.notify.audit"_s);
    QPointer<StockCountController> self(this);
    const bool done = co_await guard(
        this, [audits = m_audits, id = audit->id] { return audits.cancelInventoryAudit(id); }, errorTitle,
        &m_busy);
    if (!done || !stillAlive(self)) {
        co_return done;
    }
    // Same order as in `completeAudit`: a failed write has returned above with the count still
    // current, and a stored one empties the tab before the reload.
    currentAudit = std::nullopt;
    clearAuditLines();
    co_await guard(
        this, [this] { return loadAudits(); }, errorTitle);
    if (stillAlive(self)) {
        notifyInfo(errorTitle, trKey(u"inventory.msg.auditCancelled"_s));
    }
    co_return true;
}

QCoro::Task<> StockCountController::loadAudits()
{
    QPointer<StockCountController> self(this);
    // Has to finish first, since `fetchAuditLines` returns at once without a current count. An
    // exception from this or the line read ends the whole sequence, so the history then keeps its
    // old page.
    co_await loadCurrentAudit();
    if (!stillAlive(self)) {
        co_return;
    }
    if (currentAudit.value()) {
        co_await fetchAuditLines(m_linesWanted);
    } else {
        // Removes the lines of a count that the read above no longer found in progress.
        clearAuditLines();
    }
    if (stillAlive(self)) {
        co_await fetchAuditHistory(m_historyWanted);
    }
}

QCoro::Task<> StockCountController::loadCurrentAudit()
{
    QPointer<StockCountController> self(this);
    // One row is enough: the list comes newest first, so the first item of page 1 is the newest
    // count in progress.
    const PagedResult<InventoryAudit> running = co_await m_audits.listInventoryAudits(1, 1, kAuditInProgress);
    if (!stillAlive(self)) {
        co_return;
    }
    if (running.items.isEmpty()) {
        currentAudit = std::nullopt;
    } else {
        currentAudit = running.items.first();
    }
}

QCoro::Task<> StockCountController::loadAuditHistory(int page)
{
    co_await guard(
        this, [this, page] { return fetchAuditHistory(page); }, trKey(u"inventory.notify.audit"_s));
}

QCoro::Task<> StockCountController::loadAuditLines(int page)
{
    co_await guard(
        this, [this, page] { return fetchAuditLines(page); }, trKey(u"inventory.notify.audit"_s));
}

QCoro::Task<> StockCountController::setAuditSearch(QString text)
{
    // The fetch takes the search from this property and not from an argument, so it must be stored
    // before the load starts.
    lineSearch = std::move(text);
    // At once, so that a change-event reload starting before this page arrives reads page 1 too.
    linesPage = 1;
    co_await loadAuditLines(1);
}

QCoro::Task<> StockCountController::setUncountedOnly(bool on)
{
    uncountedOnly = on;
    linesPage = 1;
    co_await loadAuditLines(1);
}

QCoro::Task<> StockCountController::fetchAuditHistory(int page)
{
    QPointer<StockCountController> self(this);
    // Taken before the read, so that a later request makes it stale: if page 2 is asked for and
    // then page 3, a late answer for page 2 is dropped.
    const LoadTicket ticket = m_historyLoads.begin();
    m_historyWanted = page;
    PagedResult<InventoryAudit> result = co_await m_audits.listInventoryAudits(page, kHistoryPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    historyTotal = result.total;
    historyPage = result.page;
    // Follows the page that was answered, which may differ from the one asked for, so the next
    // reload asks for the page on show.
    m_historyWanted = result.page;
    auditHistory = std::move(result.items);
}

QCoro::Task<> StockCountController::fetchAuditLines(int page)
{
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return;
    }
    QPointer<StockCountController> self(this);
    const LoadTicket ticket = m_lineLoads.begin();
    m_linesWanted = page;
    const std::optional<QString> search = emptyToNull(lineSearch.value());
    // The page is the only parameter, so falling back to the last page reads the same count with
    // the same search and filter. That can happen when page 3 held a single uncounted line and
    // counting it leaves only two pages under the filter.
    auto fetch = [audits = m_audits, id = audit->id, search, uncounted = uncountedOnly.value()](
                     int p) { return audits.listAuditItems(id, p, search, uncounted); };
    PagedResult<InventoryAuditItem> result = co_await fetchPageOrLast<PagedResult<InventoryAuditItem>>(
        fetch, page, InventoryAuditRepository::kLinesPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // A count that ended while its page was read shows no lines.
    const std::optional<InventoryAudit> now = currentAudit.value();
    // Comparing ids also turns the page away when a different count has become current during the
    // read.
    if (!now || now->id != audit->id) {
        co_return;
    }
    linesTotal = result.total;
    linesPage = result.page;
    m_linesWanted = result.page;
    auditLines = std::move(result.items);
}

void StockCountController::clearAuditLines()
{
    // Keeps a line read still under way from putting its page back over the emptied list. The
    // search text and the filter are not touched here; `startAudit` resets them.
    m_lineLoads.invalidate();
    auditLines = QList<InventoryAuditItem>{};
    linesTotal = 0;
    linesPage = 1;
    m_linesWanted = 1;
}

} // namespace zavod
