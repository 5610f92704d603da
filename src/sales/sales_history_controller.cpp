#include "sales/sales_history_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/page_summary.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "sales/sale_detail_actions.h"
#include "sales/sales_history_source.h"
#include "users/controller_session.h"
#include "users/permission.h"
#include "users/session_service.h"
#include "users/user_role.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Inside the guard, right before the write: the dialog may have stayed open across a sign-out
// or a change of role.
void requireSessionPermission(Permission permission)
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
}

// The return is booked in the shift that is open now, not when the dialog opened: the refund
// comes out of that drawer.
QCoro::Task<SaleReturn> storeReturn(std::shared_ptr<SalesHistorySource> source, QList<SaleReturnItem> items,
    SaleReturn ret, std::optional<QString> userId)
{
    if (userId) {
        const std::optional<Shift> shift = co_await source->openShiftOf(*userId);
        if (shift) {
            ret.shiftId = shift->id;
        }
    }
    co_return co_await source->returns().createReturn(std::move(items), std::move(ret));
}

} // namespace

SalesHistoryController::SalesHistoryController(QObject* parent)
    : SalesHistoryController(std::make_shared<SalesHistorySource>(), parent)
{
}

SalesHistoryController::SalesHistoryController(std::shared_ptr<SalesHistorySource> source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_reprints(m_source->sales().db())
{
    bindSignedInUser(currentUser);
    bindPermission(canProcessReturn, Permission::processReturn);
    bindPermission(canVoidSale, Permission::voidSale);
}

SalesHistoryController::~SalesHistoryController() = default;

void SalesHistoryController::open()
{
    m_changes.follow(this, {DataDomain::sales, DataDomain::returns, DataDomain::customers, DataDomain::users},
        u"SalesHistoryController.reloadAll"_s, [this] { return reloadAll(); });
    runDetached(u"SalesHistoryController.initialLoad"_s, initialLoad());
}

void SalesHistoryController::close()
{
    m_changes.stop();
    m_invoiceLoads.invalidate();
    m_returnLoads.invalidate();
    m_cashierLoads.invalidate();
    m_detailLoads.invalidate();
    m_refundLoads.invalidate();
    m_nameLoads.invalidate();
}

bool SalesHistoryController::hasFilters() const
{
    return !searchText.value().isEmpty() || statusFilter.value() || customerFilter.value()
        || cashierFilter.value() || rangeStart.value() || rangeEnd.value();
}

bool SalesHistoryController::signedInAsCashier() const
{
    const std::optional<User>& user = currentUser.value();
    return user && user->role == UserRole::cashier;
}

QCoro::Task<> SalesHistoryController::initialLoad()
{
    QPointer<SalesHistoryController> self(this);
    // Without the cashier names the invoices still load: their rows show the user ids.
    co_await guard(
        this, [this] { return loadCashiers(); }, trKey(u"salesHistory.errSalesHistory"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadInvoices(1);
}

SaleQuery SalesHistoryController::currentQuery() const
{
    SaleQuery query;
    if (const std::optional<Customer>& customer = customerFilter.value()) {
        query.customerId = customer->id;
    }
    query.status = statusFilter.value();
    // A cashier's own id is always the condition, whatever the filter holds.
    if (signedInAsCashier()) {
        query.userId = currentUser.value()->id;
    } else if (const std::optional<CashierOption>& cashier = cashierFilter.value()) {
        query.userId = cashier->userId;
    }
    if (!searchText.value().isEmpty()) {
        query.invoiceSearch = searchText.value();
    }
    query.from = rangeStart.value();
    query.to = rangeEnd.value();
    return query;
}

QCoro::Task<> SalesHistoryController::loadInvoices(int page)
{
    const LoadTicket busy = m_invoiceBusy.begin();
    co_await guard(
        this, [this, page] { return loadInvoicesPage(page); }, trKey(u"salesHistory.errSalesHistory"_s));
}

QCoro::Task<> SalesHistoryController::loadInvoicesPage(int page)
{
    QPointer<SalesHistoryController> self(this);
    const LoadTicket ticket = m_invoiceLoads.begin();
    auto fetch = [source = m_source, query = currentQuery()](
                     int number) { return source->listSales(query, kPageSize, number); };
    const PagedResult<Sale> result = co_await fetchPageOrLast<PagedResult<Sale>>(fetch, page, kPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    sales = result.items;
    salesTotal = result.total;
    salesPage = result.page;
    co_await resolveNames(result.items);
}

QCoro::Task<> SalesHistoryController::resolveNames(QList<Sale> page)
{
    QPointer<SalesHistoryController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    // Begun on the invoice sequence's behalf: a page that replaces this one drops these names.
    const LoadTicket ticket = m_nameLoads.begin();
    QHash<QString, QString> fullNames;
    for (const CashierOption& option : cashierOptions.value()) {
        fullNames.insert(option.userId, option.fullName);
    }
    QHash<QString, QString> cashiers;
    for (const Sale& sale : page) {
        // A user who is not among the options (deactivated since) shows as the id.
        cashiers.insert(sale.userId, fullNames.value(sale.userId, sale.userId));
    }
    QHash<QString, QString> customers;
    for (const Sale& sale : page) {
        if (!sale.customerId || customers.contains(*sale.customerId)) {
            continue;
        }
        const std::optional<Customer> customer = co_await source->customerById(*sale.customerId);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        customers.insert(
            *sale.customerId, customer ? customer->name : trKey(u"salesHistory.unknownCustomer"_s));
    }
    cashierNames = cashiers;
    customerNames = customers;
}

QCoro::Task<> SalesHistoryController::loadCashiers()
{
    QPointer<SalesHistoryController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_cashierLoads.begin();
    QList<CashierOption> options;
    for (int page = 1;; ++page) {
        const PagedResult<User> users = co_await source->activeUsers(kCashierPageSize, page);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        for (const User& user : users.items) {
            options.append(CashierOption{user.id, user.fullName});
        }
        if (page >= summarizePage(users.total, page, kCashierPageSize).pageCount) {
            break;
        }
    }
    std::stable_sort(options.begin(), options.end(), [](const CashierOption& a, const CashierOption& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    cashierOptions = options;
}

QCoro::Task<> SalesHistoryController::loadReturns(int page)
{
    const LoadTicket busy = m_returnBusy.begin();
    co_await guard(
        this, [this, page] { return fetchReturnsPage(page); }, trKey(u"salesHistory.errReturns"_s));
}

QCoro::Task<> SalesHistoryController::fetchReturnsPage(int page)
{
    QPointer<SalesHistoryController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_returnLoads.begin();
    const PagedResult<SaleReturn> result
        = co_await source->listReturns(kPageSize, page, std::nullopt, rangeStart.value(), rangeEnd.value());
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    returns = result.items;
    returnsTotal = result.total;
    returnsPage = result.page;
    m_returnsReloadPage.reset();
}

void SalesHistoryController::markReturnsStale(int page)
{
    m_returnLoads.invalidate();
    // A range change asks for page 1; a later data change does not take that back.
    m_returnsReloadPage = m_returnsReloadPage ? qMin(*m_returnsReloadPage, page) : page;
}

QCoro::Task<> SalesHistoryController::reloadAll()
{
    QPointer<SalesHistoryController> self(this);
    co_await loadCashiers();
    if (!stillAlive(self)) {
        co_return;
    }
    co_await loadInvoicesPage(salesPage.value());
    if (!stillAlive(self)) {
        co_return;
    }
    if (openTab.value() == SalesHistoryTab::returns) {
        co_await fetchReturnsPage(returnsPage.value());
        if (!stillAlive(self)) {
            co_return;
        }
    } else {
        // The hidden list may miss what changed; it loads again when its tab opens.
        markReturnsStale(returnsPage.value());
    }
    if (const std::optional<Sale>& sale = openSale.value()) {
        co_await loadSaleDetail(sale->id);
    }
}

QCoro::Task<> SalesHistoryController::selectTab(SalesHistoryTab tab)
{
    if (openTab.value() == tab) {
        co_return;
    }
    openTab = tab;
    if (tab != SalesHistoryTab::returns) {
        co_return;
    }
    if (returns.value().isEmpty()) {
        co_await loadReturns(1);
    } else if (m_returnsReloadPage) {
        co_await loadReturns(*m_returnsReloadPage);
    }
}

QCoro::Task<> SalesHistoryController::setSearch(QString text)
{
    searchText = text;
    co_await loadInvoices(1);
}

QCoro::Task<> SalesHistoryController::setStatusFilter(std::optional<QString> status)
{
    statusFilter = status;
    co_await loadInvoices(1);
}

QCoro::Task<> SalesHistoryController::setCustomerFilter(std::optional<Customer> customer)
{
    customerFilter = customer;
    co_await loadInvoices(1);
}

QCoro::Task<> SalesHistoryController::setCashierFilter(std::optional<CashierOption> option)
{
    cashierFilter = option;
    co_await loadInvoices(1);
}

QCoro::Task<> SalesHistoryController::setDateRange(
    std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    rangeStart = start;
    rangeEnd = end;
    co_await reloadBothLists();
}

QCoro::Task<> SalesHistoryController::clearFilters()
{
    searchText = QString();
    statusFilter = std::nullopt;
    customerFilter = std::nullopt;
    cashierFilter = std::nullopt;
    rangeStart = std::nullopt;
    rangeEnd = std::nullopt;
    co_await reloadBothLists();
}

QCoro::Task<> SalesHistoryController::pickDateRange()
{
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        qWarning() << "SalesHistoryController: no dialog service to pick a date range";
        co_return;
    }
    QPointer<SalesHistoryController> self(this);
    const int year = Clock::current().now().toLocalTime().date().year();
    DateRangeRequest request;
    request.first = QDate(year - 5, 1, 1);
    request.last = QDate(year + 1, 1, 1);
    if (rangeStart.value() && rangeEnd.value()) {
        request.initial = {rangeStart.value()->toLocalTime().date(), rangeEnd.value()->toLocalTime().date()};
    }
    const std::optional<DateRange> chosen = co_await dialogs->pickDateRange(std::move(request));
    if (!chosen || !stillAlive(self)) {
        co_return;
    }
    co_await setDateRange(startOfDay(chosen->start.startOfDay()), endOfDay(chosen->end.startOfDay()));
}

QCoro::Task<> SalesHistoryController::reloadBothLists()
{
    QPointer<SalesHistoryController> self(this);
    if (openTab.value() != SalesHistoryTab::returns) {
        // Returns of the former range must not show when their tab opens.
        markReturnsStale(1);
    }
    co_await loadInvoices(1);
    if (stillAlive(self) && openTab.value() == SalesHistoryTab::returns) {
        co_await loadReturns(1);
    }
}

QCoro::Task<> SalesHistoryController::openSaleDetail(Sale sale)
{
    const QString id = sale.id;
    if (!openSale.value() || openSale.value()->id != id) {
        // Under the loading veil the panel shows this record, not another sale's lines.
        clearDetail();
    }
    openSale = std::move(sale);
    const LoadTicket busy = m_detailBusy.begin();
    co_await guard(
        this, [this, id] { return loadSaleDetail(id); }, trKey(u"salesHistory.errInvoice"_s));
}

QCoro::Task<> SalesHistoryController::loadSaleDetail(QString saleId)
{
    QPointer<SalesHistoryController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_detailLoads.begin();
    const auto current = [&] { return stillAlive(self) && ticket.isCurrent(); };

    const std::optional<Sale> sale = co_await source->saleById(saleId);
    if (!current()) {
        co_return;
    }
    if (!sale) {
        clearDetail();
        co_return;
    }
    openSale = sale;
    const QList<SaleItem> items = co_await source->itemsOfSale(saleId);
    if (!current()) {
        co_return;
    }
    const QList<SalePayment> payments = co_await source->paymentsOfSale(saleId);
    if (!current()) {
        co_return;
    }
    const PagedResult<SaleReturn> saleReturns
        = co_await source->listReturns(kDetailReturns, 1, saleId, std::nullopt, std::nullopt);
    if (!current()) {
        co_return;
    }
    detailItems = items;
    detailPayments = payments;
    detailReturns = saleReturns.items;

    const LoadTicket refundTicket = m_refundLoads.begin();
    const QHash<QString, qint64> refunded = co_await refundedAmounts(saleId);
    if (!current()) {
        co_return;
    }
    if (refundTicket.isCurrent()) {
        m_refundedByLine = refunded;
    }

    std::optional<Customer> customer;
    if (sale->customerId) {
        customer = co_await source->customerById(*sale->customerId);
        if (!current()) {
            co_return;
        }
    }
    detailCustomer = customer;

    QString cashierName = sale->userId;
    const QList<CashierOption> options = cashierOptions.value();
    const auto option = std::find_if(options.begin(), options.end(),
        [&](const CashierOption& candidate) { return candidate.userId == sale->userId; });
    if (option != options.end()) {
        cashierName = option->fullName;
    } else {
        // Deactivated users are no cashier option but keep their name here.
        const std::optional<User> user = co_await source->userById(sale->userId);
        if (!current()) {
            co_return;
        }
        if (user) {
            cashierName = user->fullName;
        }
    }
    detailCashierName = cashierName;
}

QCoro::Task<> SalesHistoryController::loadRefundedByLine(QString saleId)
{
    QPointer<SalesHistoryController> self(this);
    const LoadTicket ticket = m_refundLoads.begin();
    const QHash<QString, qint64> refunded = co_await refundedAmounts(saleId);
    if (stillAlive(self) && ticket.isCurrent()) {
        m_refundedByLine = refunded;
    }
}

QCoro::Task<QHash<QString, qint64>> SalesHistoryController::refundedAmounts(QString saleId)
{
    const std::shared_ptr<SalesHistorySource> source = m_source;
    QHash<QString, qint64> refunded;
    for (int page = 1;; ++page) {
        const PagedResult<SaleReturn> saleReturns
            = co_await source->listReturns(kPageSize, page, saleId, std::nullopt, std::nullopt);
        for (const SaleReturn& saleReturn : saleReturns.items) {
            const QList<SaleReturnItem> lines = co_await source->itemsOfReturn(saleReturn.id);
            for (const SaleReturnItem& line : lines) {
                refunded[line.saleItemId] += line.lineTotal;
            }
        }
        if (page >= summarizePage(saleReturns.total, page, kPageSize).pageCount) {
            break;
        }
    }
    co_return refunded;
}

void SalesHistoryController::clearDetail()
{
    // A detail load still under way must not open the panel again.
    m_detailLoads.invalidate();
    m_refundLoads.invalidate();
    openSale = std::nullopt;
    detailItems = QList<SaleItem>();
    detailPayments = QList<SalePayment>();
    detailReturns = QList<SaleReturn>();
    detailCustomer = std::nullopt;
    detailCashierName = QString();
    m_refundedByLine.clear();
}

QCoro::Task<> SalesHistoryController::openOriginalSale(QString saleId)
{
    QPointer<SalesHistoryController> self(this);
    const std::optional<std::optional<Sale>> found = co_await guard(
        this, [source = m_source, saleId] { return source->saleById(saleId); },
        trKey(u"salesHistory.errInvoice"_s));
    if (!stillAlive(self)) {
        co_return;
    }
    if (!found || !*found) {
        notifyError(
            trKey(u"salesHistory.notifyInvoiceTitle"_s), trKey(u"salesHistory.notifyOriginalSaleNotFound"_s));
        co_return;
    }
    openTab = SalesHistoryTab::invoices;
    co_await openSaleDetail(**found);
}

QCoro::Task<> SalesHistoryController::reprintSale(Sale sale)
{
    std::optional<ShownSale> shown;
    if (openSale.value() && openSale.value()->id == sale.id && !loadingDetail.value()) {
        shown = ShownSale{sale.id, detailItems.value(), detailPayments.value()};
    }
    co_await m_reprints.reprintSale(std::move(sale), std::move(shown), cashierOptions.value());
}

QCoro::Task<> SalesHistoryController::reprintReturn(SaleReturn ret)
{
    co_await m_reprints.reprintReturn(std::move(ret), cashierOptions.value());
}

QCoro::Task<bool> SalesHistoryController::processReturn(
    QList<ReturnLineDraft> lines, QString reason, QString refundMethod, Sale sale)
{
    const QString title = trKey(u"salesHistory.notifyReturnTitle"_s);
    QList<ReturnLineDraft> chosen;
    for (const ReturnLineDraft& line : lines) {
        if (line.qty > kReturnQtyTolerance) {
            chosen.append(line);
        }
    }
    if (chosen.isEmpty()) {
        notifyError(title, trKey(u"salesHistory.notifySelectLineToReturn"_s));
        co_return false;
    }
    if (refundMethod == u"credit"_s && !sale.customerId) {
        notifyError(title, trKey(u"salesHistory.notifyCreditRefundNeedsCustomer"_s));
        co_return false;
    }

    const QDateTime now = Clock::current().now().toUTC();
    SaleReturn ret;
    ret.id = newId();
    ret.saleId = sale.id;
    ret.customerId = sale.customerId;
    const std::optional<User>& user = currentUser.value();
    ret.userId = user ? user->id : sale.userId;
    ret.refundMethod = refundMethod;
    for (const ReturnLineDraft& line : chosen) {
        ret.total += line.refundAmount();
    }
    ret.subtotal = ret.total;
    ret.taxAmount = 0;
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty()) {
        ret.reason = trimmed;
    }
    ret.createdAt = now;

    QList<SaleReturnItem> items;
    for (const ReturnLineDraft& line : chosen) {
        SaleReturnItem item;
        item.id = newId();
        item.returnId = ret.id;
        item.saleItemId = line.item.id;
        item.productId = line.item.productId;
        item.qty = line.qty;
        item.unitPrice = line.item.unitPrice;
        item.lineTotal = line.refundAmount();
        item.restock = line.restock;
        item.createdAt = now;
        item.variantId = line.item.variantId;
        items.append(item);
    }

    QPointer<SalesHistoryController> self(this);
    std::optional<QString> userId;
    if (user) {
        userId = user->id;
    }
    auto write = [source = m_source, items, ret, userId] {
        requireSessionPermission(Permission::processReturn);
        return storeReturn(source, items, ret, userId);
    };
    const std::optional<SaleReturn> stored
        = co_await guard(this, std::move(write), trKey(u"salesHistory.errProcessReturn"_s));
    if (!stillAlive(self) || !stored) {
        co_return false;
    }
    notifySuccess(title,
        trKey(u"salesHistory.notifyReturnProcessed"_s,
            {{u"returnNo"_s, stored->returnNo}, {u"amount"_s, formatMoney(stored->total)}}));
    co_return true;
}

QCoro::Task<bool> SalesHistoryController::voidSale(Sale sale, QString reason)
{
    const QString title = trKey(u"salesHistory.notifyVoidTitle"_s);
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty()) {
        notifyError(title, trKey(u"salesHistory.notifyVoidReasonRequired"_s));
        co_return false;
    }
    QPointer<SalesHistoryController> self(this);
    auto write = [source = m_source, id = sale.id, trimmed] {
        requireSessionPermission(Permission::voidSale);
        return source->sales().voidSale(id, trimmed);
    };
    const std::optional<Sale> voided = co_await guard(this, write, trKey(u"salesHistory.errVoidSale"_s));
    if (!stillAlive(self) || !voided) {
        co_return false;
    }
    notifySuccess(title, trKey(u"salesHistory.notifyInvoiceVoided"_s, {{u"invoice"_s, sale.invoiceNo}}));
    co_return true;
}

QCoro::Task<QList<Customer>> SalesHistoryController::searchCustomers(QString text)
{
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const QString trimmed = text.trimmed();
    const PagedResult<Customer> page = co_await source->listCustomers(
        kCustomerResults, 1, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    co_return page.items;
}

} // namespace zavod
