#include "inventory/inventory_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "users/controller_session.h"
#include "users/session_service.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString title(const QString& key)
{
    return trKey(key);
}

} // namespace

MovementDateRange MovementDateRange::ofDays(QDate first, QDate last)
{
    return {startOfDay(QDateTime(first, QTime(12, 0), Qt::LocalTime)),
        endOfDay(QDateTime(last, QTime(12, 0), Qt::LocalTime))};
}

DateRangeRequest movementRangeRequest(QDate today, const std::optional<MovementDateRange>& current)
{
    DateRange initial;
    if (current) {
        initial = DateRange{current->start.toLocalTime().date(), current->end.toLocalTime().date()};
    }
    return DateRangeRequest{QDate(today.year() - 5, 1, 1), initial, QDate(today.year() + 1, 1, 1), QString()};
}

QString movementDateRangeLabel(const std::optional<MovementDateRange>& range)
{
    if (!range) {
        return trKey(u"inventory.movements.anyDate"_s);
    }
    // Isolated, so that the two dates keep their order inside right-to-left text.
    return ltrIsolate(formatDate(range->start) + u" \u2013 "_s + formatDate(range->end));
}

std::optional<std::pair<QString, QString>> adjustProductOf(const QVariantMap& arguments)
{
    const QString productId = arguments.value(u"productId"_s).toString();
    if (arguments.value(u"action"_s).toString() != u"adjust"_s || productId.isEmpty()) {
        return std::nullopt;
    }
    return std::pair(productId, arguments.value(u"productName"_s).toString());
}

InventoryController::InventoryController(QObject* parent)
    : InventoryController(DatabaseService::instance(), parent)
{
}

InventoryController::InventoryController(DatabaseService& db, QObject* parent)
    : QObject(parent)
    , m_products(db)
    , m_items(db)
    , m_movements(db)
    , m_categories(db)
    , m_actions(db)
    , m_audits(db)
    , m_valuations(db)
{
    bindPermission(canManageInventory, Permission::manageInventory);
}

InventoryController::~InventoryController() = default;

void InventoryController::open()
{
    m_changes.follow(this,
        {DataDomain::stock, DataDomain::products, DataDomain::categories, DataDomain::suppliers},
        u"InventoryController.reloadOnChange"_s, [this] { return reloadOnChange(); });
    runDetached(u"InventoryController.loadInitial"_s, loadInitial());
}

void InventoryController::open(const QVariantMap& arguments)
{
    const std::optional<std::pair<QString, QString>> product = adjustProductOf(arguments);
    if (product) {
        currentTab = InventoryTab::adjustment;
    }
    open();
    if (product) {
        runDetached(
            u"InventoryController.lookUpAdjustment"_s, lookUpAdjustment(product->first, product->second));
    }
}

QCoro::Task<> InventoryController::lookUpAdjustment(QString productId, QString productName)
{
    QPointer<InventoryController> self(this);
    // Only a product without variants has a stock item of its own (no variant id).
    const std::optional<StockItem> item
        = co_await currentStockOf(StockItem{.productId = productId, .productName = productName});
    if (stillAlive(self)) {
        pendingAdjustment = AdjustRequest{item, productName};
    }
}

std::optional<AdjustRequest> InventoryController::takePendingAdjustment()
{
    std::optional<AdjustRequest> request = pendingAdjustment.value();
    pendingAdjustment = std::nullopt;
    return request;
}

void InventoryController::close()
{
    m_changes.stop();
    m_movementLoads.invalidate();
    m_historyLoads.invalidate();
    m_lineLoads.invalidate();
    m_valuationLoads.invalidate();
    m_lowStockLoads.invalidate();
}

QCoro::Task<> InventoryController::loadCategories()
{
    QPointer<InventoryController> self(this);
    QList<Category> active = co_await m_categories.listActive();
    if (stillAlive(self)) {
        categories = std::move(active);
    }
}

QCoro::Task<> InventoryController::loadCategoriesAndTab()
{
    QPointer<InventoryController> self(this);
    co_await loadCategories();
    if (stillAlive(self)) {
        co_await loadTab(currentTab.value());
    }
}

QCoro::Task<> InventoryController::loadInitial()
{
    co_await guard(
        this, [this] { return loadStart(); }, title(u"inventory.notify.inventory"_s), &busy);
}

QCoro::Task<> InventoryController::loadStart()
{
    QPointer<InventoryController> self(this);
    // Whichever tab opens first, a count already in progress is known before another can start.
    if (currentTab.value() != InventoryTab::audit) {
        co_await loadCurrentAudit();
        if (!stillAlive(self)) {
            co_return;
        }
    }
    co_await loadCategoriesAndTab();
}

QCoro::Task<> InventoryController::reloadOnChange()
{
    refreshTick = refreshTick.value() + 1;
    // A purchase received since shows on the next load.
    forgetLastSuppliers();
    co_await guard(
        this, [this] { return loadCategoriesAndTab(); }, title(u"inventory.notify.inventory"_s));
}

QCoro::Task<> InventoryController::selectTab(InventoryTab tab)
{
    if (tab == currentTab.value()) {
        co_return;
    }
    currentTab = tab;
    co_await guard(
        this, [this, tab] { return loadTab(tab); }, title(u"inventory.notify.inventory"_s), &busy);
}

QCoro::Task<> InventoryController::loadTab(InventoryTab tab)
{
    switch (tab) {
    case InventoryTab::movements:
        co_await loadMovements(m_movementsWanted);
        break;
    case InventoryTab::audit:
        co_await loadAudits();
        break;
    case InventoryTab::valuation:
        co_await loadValuation();
        break;
    case InventoryTab::lowStock:
        co_await loadLowStock(m_lowStockWanted);
        break;
    case InventoryTab::adjustment:
    case InventoryTab::transfer:
    case InventoryTab::damage:
        // The action forms load their own item; the valuation and low-stock tabs bring their
        // loads with them.
        break;
    }
}

MovementFilter InventoryController::movementFilter() const
{
    MovementFilter filter;
    if (const std::optional<StockItem> item = movementItemFilter.value()) {
        filter.productId = item->productId;
        filter.variantId = item->variantId;
    }
    filter.type = movementTypeFilter.value();
    if (const std::optional<MovementDateRange> range = movementDateRange.value()) {
        filter.from = range->start;
        filter.to = range->end;
    }
    return filter;
}

QCoro::Task<> InventoryController::loadMovements(int page)
{
    QPointer<InventoryController> self(this);
    const LoadTicket ticket = m_movementLoads.begin();
    m_movementsWanted = page;
    const MovementFilter filter = movementFilter();
    MovementsPage answer = co_await m_movements.listMovementsWithNames(page, filter);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    productNames = std::move(answer.productNames);
    movements = std::move(answer.page.items);
    movementsTotal = answer.page.total;
    movementsPage = answer.page.page;
    m_movementsWanted = answer.page.page;
}

QCoro::Task<> InventoryController::reloadMovementsFromStart()
{
    co_await guard(
        this, [this] { return loadMovements(1); }, title(u"inventory.notify.movements"_s));
}

QCoro::Task<> InventoryController::setMovementTypeFilter(std::optional<QString> type)
{
    movementTypeFilter = std::move(type);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> InventoryController::setMovementProductFilter(std::optional<StockItem> item)
{
    movementItemFilter = std::move(item);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> InventoryController::setMovementDateRange(std::optional<MovementDateRange> range)
{
    movementDateRange = std::move(range);
    co_await reloadMovementsFromStart();
}

QCoro::Task<> InventoryController::clearMovementFilters()
{
    movementTypeFilter = std::nullopt;
    movementItemFilter = std::nullopt;
    movementDateRange = std::nullopt;
    co_await reloadMovementsFromStart();
}

QCoro::Task<> InventoryController::pickMovementDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    QPointer<InventoryController> self(this);
    const QDate today = Clock::current().now().toLocalTime().date();
    const std::optional<DateRange> days
        = co_await dialogs->pickDateRange(movementRangeRequest(today, movementDateRange.value()));
    if (!days || !stillAlive(self)) {
        co_return;
    }
    co_await setMovementDateRange(MovementDateRange::ofDays(days->start, days->end));
}

QCoro::Task<> InventoryController::goToMovementsPage(int page)
{
    co_await guard(
        this, [this, page] { return loadMovements(page); }, title(u"inventory.notify.movements"_s));
}

bool InventoryController::hasMovementFilters() const
{
    return movementTypeFilter.value() || movementItemFilter.value() || movementDateRange.value();
}

bool InventoryController::ensureCanManage() const
{
    const SessionService* session = findSessionService();
    if (session && session->hasPermission(Permission::manageInventory)) {
        return true;
    }
    notifyError(title(u"inventory.notify.permission"_s), trKey(u"inventory.msg.noManagePermission"_s));
    return false;
}

QCoro::Task<bool> InventoryController::adjustToCount(QString reason, StockItem item, double counted)
{
    if (!ensureCanManage()) {
        co_return false;
    }
    CountAdjustment adjustment{item.productId, item.variantId, counted, item.stockQty, emptyToNull(reason)};
    const QString errorTitle = title(u"inventory.notify.adjustment"_s);
    const std::optional<std::optional<StockMovement>> done = co_await guard(
        this, [actions = m_actions, adjustment] { return actions.adjustToCount(adjustment); }, errorTitle,
        &busy);
    if (!done) {
        co_return false;
    }
    if (!*done) {
        notifyInfo(errorTitle, trKey(u"inventory.msg.adjustmentMatches"_s));
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.stockSet"_s,
            {{u"name"_s, item.displayName()}, {u"qty"_s, quantityText(counted)}}));
    co_return true;
}

QCoro::Task<bool> InventoryController::writeOffDamage(QString reason, StockItem item, double quantity)
{
    if (!ensureCanManage()) {
        co_return false;
    }
    const QString errorTitle = title(u"inventory.notify.damage"_s);
    if (!(quantity > 0)) {
        notifyError(errorTitle, trKey(u"inventory.msg.damageQtyPositive"_s));
        co_return false;
    }
    const std::optional<QString> why = emptyToNull(reason);
    if (!why) {
        notifyError(errorTitle, trKey(u"inventory.msg.damageReasonRequired"_s));
        co_return false;
    }
    StockChange change;
    change.type = u"damage"_s;
    change.productId = item.productId;
    change.qty = -quantity;
    change.variantId = item.variantId;
    change.reason = why;
    const std::optional<StockMovement> done = co_await guard(
        this, [products = m_products, change] { return products.changeStock(change); }, errorTitle, &busy);
    if (!done) {
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.wroteOff"_s,
            {{u"qty"_s, quantityText(quantity)}, {u"name"_s, item.displayName()}}));
    co_return true;
}

QCoro::Task<bool> InventoryController::transferStock(
    QString from, QString notes, QString to, StockItem item, double quantity)
{
    if (!ensureCanManage()) {
        co_return false;
    }
    const QString errorTitle = title(u"inventory.notify.transfer"_s);
    if (!(quantity > 0)) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferQtyPositive"_s));
        co_return false;
    }
    StockTransfer transfer{
        item.productId, item.variantId, quantity, from.trimmed(), to.trimmed(), notes.trimmed()};
    if (transfer.from.isEmpty() || transfer.to.isEmpty()) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferBothRequired"_s));
        co_return false;
    }
    if (transfer.from.compare(transfer.to, Qt::CaseInsensitive) == 0) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferMustDiffer"_s));
        co_return false;
    }
    const auto done = co_await guard(
        this, [actions = m_actions, transfer] { return actions.transfer(transfer); }, errorTitle, &busy);
    if (!done) {
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.transferred"_s,
            {{u"qty"_s, quantityText(quantity)}, {u"name"_s, item.displayName()}, {u"from"_s, transfer.from},
                {u"to"_s, transfer.to}}));
    co_return true;
}

QCoro::Task<QList<StockItem>> InventoryController::searchStockItems(QString text)
{
    const std::optional<QString> search = emptyToNull(text);
    const std::optional<PagedResult<StockItem>> found = co_await guard(
        this,
        [items = m_items, search] {
            return items.listStockItems(kSearchPageSize, 1, u"product_name"_s, false, search);
        },
        title(u"inventory.notify.inventory"_s));
    co_return found ? found->items : QList<StockItem>{};
}

QCoro::Task<std::optional<StockItem>> InventoryController::currentStockOf(StockItem item)
{
    try {
        co_return co_await m_items.currentStockOf(item.productId, item.variantId);
    } catch (const std::exception& error) {
        // A failed refresh keeps the selection as it was.
        qInfo() << "InventoryController.currentStockOf failed:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<bool> InventoryController::startAudit(std::optional<QString> categoryId, QString notes)
{
    const QString errorTitle = title(u"inventory.notify.audit"_s);
    // Asked first: a signed-out till has no permissions either, and being told to sign in is the
    // answer that helps.
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    if (!user) {
        notifyError(errorTitle, trKey(u"inventory.msg.auditLoginRequired"_s));
        co_return false;
    }
    if (!ensureCanManage()) {
        co_return false;
    }
    if (currentAudit.value()) {
        notifyError(errorTitle, trKey(u"inventory.msg.auditInProgress"_s));
        co_return false;
    }
    QPointer<InventoryController> self(this);
    const std::optional<QString> trimmedNotes = emptyToNull(notes);
    const std::optional<InventoryAudit> started = co_await guard(
        this,
        [audits = m_audits, categoryId, trimmedNotes, userId = user->id] {
            return audits.startAudit(categoryId, trimmedNotes, userId);
        },
        errorTitle, &busy);
    if (!started || !stillAlive(self)) {
        co_return started.has_value();
    }
    currentAudit = *started;
    linesPage = 1;
    m_linesWanted = 1;
    lineSearch = QString();
    uncountedOnly = false;
    co_await guard(
        this, [this] { return loadAudits(); }, errorTitle);
    if (stillAlive(self)) {
        notifySuccess(errorTitle, trKey(u"inventory.msg.auditStarted"_s));
    }
    co_return true;
}

QCoro::Task<bool> InventoryController::recordCount(InventoryAuditItem line, double counted)
{
    if (!ensureCanManage()) {
        co_return false;
    }
    const QString errorTitle = title(u"inventory.notify.audit"_s);
    QPointer<InventoryController> self(this);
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

QCoro::Task<bool> InventoryController::completeAudit(bool reconcile)
{
    if (!ensureCanManage()) {
        co_return false;
    }
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return false;
    }
    const QString errorTitle = title(u"inventory.notify.audit"_s);
    QPointer<InventoryController> self(this);
    const bool done = co_await guard(
        this, [audits = m_audits, id = audit->id, reconcile] { return audits.completeAudit(id, reconcile); },
        errorTitle, &busy);
    if (!done || !stillAlive(self)) {
        co_return done;
    }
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

QCoro::Task<bool> InventoryController::cancelAudit()
{
    if (!ensureCanManage()) {
        co_return false;
    }
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return false;
    }
    const QString errorTitle = title(u"inventory.notify.audit"_s);
    QPointer<InventoryController> self(this);
    const bool done = co_await guard(
        this, [audits = m_audits, id = audit->id] { return audits.cancelInventoryAudit(id); }, errorTitle,
        &busy);
    if (!done || !stillAlive(self)) {
        co_return done;
    }
    currentAudit = std::nullopt;
    clearAuditLines();
    co_await guard(
        this, [this] { return loadAudits(); }, errorTitle);
    if (stillAlive(self)) {
        notifyInfo(errorTitle, trKey(u"inventory.msg.auditCancelled"_s));
    }
    co_return true;
}

QCoro::Task<> InventoryController::loadAudits()
{
    QPointer<InventoryController> self(this);
    co_await loadCurrentAudit();
    if (!stillAlive(self)) {
        co_return;
    }
    if (currentAudit.value()) {
        co_await fetchAuditLines(m_linesWanted);
    } else {
        clearAuditLines();
    }
    if (stillAlive(self)) {
        co_await fetchAuditHistory(m_historyWanted);
    }
}

QCoro::Task<> InventoryController::loadCurrentAudit()
{
    QPointer<InventoryController> self(this);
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

QCoro::Task<> InventoryController::loadAuditHistory(int page)
{
    co_await guard(
        this, [this, page] { return fetchAuditHistory(page); }, title(u"inventory.notify.audit"_s));
}

QCoro::Task<> InventoryController::loadAuditLines(int page)
{
    co_await guard(
        this, [this, page] { return fetchAuditLines(page); }, title(u"inventory.notify.audit"_s));
}

QCoro::Task<> InventoryController::setAuditSearch(QString text)
{
    lineSearch = std::move(text);
    // At once, so that a change-event reload starting before this page arrives reads page 1 too.
    linesPage = 1;
    co_await loadAuditLines(1);
}

QCoro::Task<> InventoryController::setUncountedOnly(bool on)
{
    uncountedOnly = on;
    linesPage = 1;
    co_await loadAuditLines(1);
}

QCoro::Task<> InventoryController::fetchAuditHistory(int page)
{
    QPointer<InventoryController> self(this);
    const LoadTicket ticket = m_historyLoads.begin();
    m_historyWanted = page;
    PagedResult<InventoryAudit> result = co_await m_audits.listInventoryAudits(page, kHistoryPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    historyTotal = result.total;
    historyPage = result.page;
    m_historyWanted = result.page;
    auditHistory = std::move(result.items);
}

QCoro::Task<> InventoryController::fetchAuditLines(int page)
{
    const std::optional<InventoryAudit> audit = currentAudit.value();
    if (!audit) {
        co_return;
    }
    QPointer<InventoryController> self(this);
    const LoadTicket ticket = m_lineLoads.begin();
    m_linesWanted = page;
    const std::optional<QString> search = emptyToNull(lineSearch.value());
    auto fetch = [audits = m_audits, id = audit->id, search, uncounted = uncountedOnly.value()](
                     int p) { return audits.listAuditItems(id, p, search, uncounted); };
    PagedResult<InventoryAuditItem> result = co_await fetchPageOrLast<PagedResult<InventoryAuditItem>>(
        fetch, page, InventoryAuditRepository::kLinesPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    // A count that ended while its page was read shows no lines.
    const std::optional<InventoryAudit> now = currentAudit.value();
    if (!now || now->id != audit->id) {
        co_return;
    }
    linesTotal = result.total;
    linesPage = result.page;
    m_linesWanted = result.page;
    auditLines = std::move(result.items);
}

void InventoryController::clearAuditLines()
{
    m_lineLoads.invalidate();
    auditLines = QList<InventoryAuditItem>{};
    linesTotal = 0;
    linesPage = 1;
    m_linesWanted = 1;
}

QCoro::Task<> InventoryController::loadValuation()
{
    QPointer<InventoryController> self(this);
    const LoadTicket ticket = m_valuationLoads.begin();
    const StockValuation totals = co_await m_valuations.stockValuationTotals();
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    valuation = totals;
    QList<CategoryStockValue> rows = co_await m_valuations.valuationByCategory();
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    categoryValues = std::move(rows);
}

QCoro::Task<> InventoryController::loadLowStock(int page)
{
    QPointer<InventoryController> self(this);
    const LoadTicket ticket = m_lowStockLoads.begin();
    m_lowStockWanted = page;
    auto fetch = [items = m_items, search = emptyToNull(lowStockSearch.value())](int p) {
        return items.listStockItems(kLowStockPageSize, p, u"stock_qty"_s, true, search);
    };
    PagedResult<StockItem> result
        = co_await fetchPageOrLast<PagedResult<StockItem>>(fetch, page, kLowStockPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    lowStockTotal = result.total;
    lowStockPage = result.page;
    m_lowStockWanted = result.page;
    lowStockItems = result.items;
    // One lookup at a time, so that the rows fill in from the top and a newer load stops the rest.
    for (const StockItem& item : std::as_const(result.items)) {
        const QString key = item.key();
        if (lastSuppliers.value().contains(key)) {
            continue;
        }
        const std::optional<QString> supplier
            = co_await m_valuations.lastSupplierOf(item.productId, item.variantId);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        QHash<QString, std::optional<QString>> known = lastSuppliers.value();
        known.insert(key, supplier);
        lastSuppliers = std::move(known);
    }
}

QCoro::Task<> InventoryController::goToLowStockPage(int page)
{
    co_await guard(
        this, [this, page] { return loadLowStock(page); }, title(u"inventory.notify.lowStock"_s));
}

QCoro::Task<> InventoryController::setLowStockSearch(QString text)
{
    lowStockSearch = std::move(text);
    // At once, so that a change-event reload starting before this page arrives reads page 1 too.
    lowStockPage = 1;
    co_await goToLowStockPage(1);
}

void InventoryController::forgetLastSuppliers()
{
    // A lookup still under way would store what it read before the change.
    m_lowStockLoads.invalidate();
    lastSuppliers = QHash<QString, std::optional<QString>>{};
}

} // namespace zavod
