/*
 * Loads the board's three lists into observable properties and runs the card and call actions. A
 * load takes a ticket from the list's LoadSequence and a copy of its query before it reads, and
 * stores the result only while that ticket is current, so a slow older read cannot overwrite a
 * newer one. Coroutines that go on using the controller after an await first check through a
 * QPointer that it still exists. Actions on the till collect the customer, the call and the answer
 * about an unsaved cart, then pass one PosOpenRequest on.
 */
#include "cafe/orders_board_controller.h"

#include "cafe/incoming_call_service.h"
#include "cafe/order_board_content.h"
#include "cafe/pos_hand_off.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString title()
{
    return trKey(u"orders.title"_s);
}

// The permission as the session holds it when the action runs, not when the screen was drawn.
void requirePermission(Permission permission)
{
    // Without a session service the action is refused just as if the permission were missing.
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
}

// The variant that answers instead of throwing, for actions that show their own message outside
// `guard`.
bool holdsPermission(Permission permission)
{
    const SessionService* session = findSessionService();
    return session && session->hasPermission(permission);
}

std::optional<QString> searchOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

OrdersBoardController::OrdersBoardController(
    QObject* parent, AskCancelReason askReason, AskUnsavedCart askUnsaved)
    : QObject(parent)
    , m_askReason(askReason ? std::move(askReason) : CafeDialogs::askCancelReason())
    , m_askUnsaved(askUnsaved ? std::move(askUnsaved) : CafeDialogs::unsavedCartDialog())
{
    // Both bindings depend on the properties they read, so assigning `openOrders`, the filter or
    // the search is enough to update them. Setting `shownOpenOrders` or `openTypeCounts` directly
    // would remove its binding.
    shownOpenOrders.setBinding(
        [this] { return filterOpenOrders(openOrders.value(), openTypeFilter.value(), openSearch.value()); });
    openTypeCounts.setBinding([this] { return countOpenOrdersByType(openOrders.value()); });
}

OrdersBoardController::~OrdersBoardController() = default;

void OrdersBoardController::open()
{
    // Following starts before the first load, so a change made while that load runs still causes a
    // reload.
    m_changes.follow(this,
        {DataDomain::orders, DataDomain::tables, DataDomain::calls, DataDomain::customers, DataDomain::sales},
        u"OrdersBoardController.load"_s, [this] { return load(false); });
    runDetached(u"OrdersBoardController.load"_s, load(true));
}

void OrdersBoardController::close()
{
    // Stopped first so that no further change starts a load; the invalidated tickets then keep
    // running reads from storing their results.
    m_changes.stop();
    m_overlay.invalidate();
    m_openLoads.invalidate();
    m_historyLoads.invalidate();
    m_callLoads.invalidate();
}

void OrdersBoardController::setTab(int index)
{
    tab = std::clamp(index, 0, 2);
}

void OrdersBoardController::setOpenTypeFilter(std::optional<QString> type)
{
    openTypeFilter = std::move(type);
}

void OrdersBoardController::setOpenSearch(const QString& text)
{
    openSearch = text;
}

QCoro::Task<> OrdersBoardController::load(bool showLoading)
{
    // Lives in the coroutine frame until `guard` has finished. A quiet reload takes no overlay
    // ticket and so leaves `loading` alone.
    std::optional<LoadTicket> overlay;
    if (showLoading) {
        overlay = m_overlay.begin();
    }
    // Tickets and queries are captured here, before anything is awaited. If the user asks for
    // another history page during the reload, that request takes a newer ticket and the page read
    // here is dropped. `reloadAll` takes them by value, so its coroutine does not depend on this
    // lambda living on.
    auto reload = [this, openTicket = m_openLoads.begin(), historyTicket = m_historyLoads.begin(),
                      history = historyQuery(), callsTicket = m_callLoads.begin(), callLog = callsQuery()] {
        return reloadAll(openTicket, historyTicket, history, callsTicket, callLog);
    };
    co_await guard(this, reload, title());
}

OrdersBoardController::HistoryQuery OrdersBoardController::historyQuery() const
{
    // No chosen status becomes "done", which `pageOrders` reads as closed and cancelled together.
    return {historyType.value(), searchOrNone(historySearch.value()),
        historyStatus.value().value_or(u"done"_s), m_historyWanted};
}

OrdersBoardController::CallsQuery OrdersBoardController::callsQuery() const
{
    return {searchOrNone(callsSearch.value()), m_callsWanted};
}

QCoro::Task<> OrdersBoardController::reloadAll(LoadTicket openTicket, LoadTicket historyTicket,
    HistoryQuery history, LoadTicket callsTicket, CallsQuery callLog)
{
    // The reads run one after another and store as they go: if the history read throws, the new
    // open orders stay and the calls are left as they were. Tickets are checked list by list, so a
    // newer history request drops the history part alone.
    QPointer<OrdersBoardController> self(this);
    const QList<Order> open = co_await m_orders.listOpenOrders();
    if (!stillAlive(self)) {
        co_return;
    }
    if (openTicket.isCurrent()) {
        openOrders = open;
    }
    const PagedResult<Order> historyPageRead = co_await fetchHistoryPage(history);
    if (!stillAlive(self)) {
        co_return;
    }
    if (historyTicket.isCurrent()) {
        applyHistory(historyPageRead);
    }
    const PagedResult<CallLog> callsPageRead = co_await fetchCallsPage(callLog);
    if (!stillAlive(self)) {
        co_return;
    }
    if (callsTicket.isCurrent()) {
        applyCalls(callsPageRead);
    }
}

QCoro::Task<PagedResult<Order>> OrdersBoardController::fetchHistoryPage(HistoryQuery query) const
{
    // The reader holds copies of the repository and the query, so it does not touch the controller
    // while pages are being read.
    auto read = [orders = m_orders, query](
                    int number) { return orders.pageOrders(query.type, number, query.search, query.status); };
    return fetchPageOrLast<PagedResult<Order>>(std::move(read), std::max(query.page, 1), kPageSize);
}

QCoro::Task<PagedResult<CallLog>> OrdersBoardController::fetchCallsPage(CallsQuery query) const
{
    auto read = [callLog = m_calls, query](int number) { return callLog.page(number, query.search); };
    return fetchPageOrLast<PagedResult<CallLog>>(std::move(read), std::max(query.page, 1), kPageSize);
}

void OrdersBoardController::applyHistory(const PagedResult<Order>& result)
{
    // Takes over the page really read: when page 5 was wanted but page 3 came back as the last,
    // the next reload asks for 3.
    m_historyWanted = result.page;
    historyOrders = result.items;
    historyTotal = result.total;
    historyPage = result.page;
}

void OrdersBoardController::applyCalls(const PagedResult<CallLog>& result)
{
    m_callsWanted = result.page;
    calls = result.items;
    callsTotal = result.total;
    callsPage = result.page;
}

QCoro::Task<> OrdersBoardController::loadHistoryPage(int page)
{
    // Must be set before `historyQuery` runs, which reads it. Beginning a ticket also outdates a
    // reload's history read still under way. After a failure the wanted page stays, so the next
    // reload tries it again.
    m_historyWanted = std::max(page, 1);
    const LoadTicket ticket = m_historyLoads.begin();
    QPointer<OrdersBoardController> self(this);
    const std::optional<PagedResult<Order>> result
        = co_await guard(this, fetchHistoryPage(historyQuery()), title());
    if (!stillAlive(self) || !result || !ticket.isCurrent()) {
        co_return;
    }
    applyHistory(*result);
}

QCoro::Task<> OrdersBoardController::setHistoryStatus(std::optional<QString> status)
{
    // Stored before the load because the query is built from the property. Page 1, since the old
    // page number belonged to another selection.
    historyStatus = std::move(status);
    co_await loadHistoryPage(1);
}

QCoro::Task<> OrdersBoardController::setHistoryType(std::optional<QString> type)
{
    historyType = std::move(type);
    co_await loadHistoryPage(1);
}

QCoro::Task<> OrdersBoardController::setHistorySearch(QString text)
{
    // Blank text becomes empty here, which `searchOrNone` turns into no search.
    historySearch = text.trimmed();
    co_await loadHistoryPage(1);
}

QCoro::Task<> OrdersBoardController::loadCallsPage(int page)
{
    // Works as `loadHistoryPage` does but on its own sequence, so paging through calls does not
    // discard a history read.
    m_callsWanted = std::max(page, 1);
    const LoadTicket ticket = m_callLoads.begin();
    QPointer<OrdersBoardController> self(this);
    const std::optional<PagedResult<CallLog>> result
        = co_await guard(this, fetchCallsPage(callsQuery()), title());
    if (!stillAlive(self) || !result || !ticket.isCurrent()) {
        co_return;
    }
    applyCalls(*result);
}

QCoro::Task<> OrdersBoardController::setCallSearch(QString text)
{
    callsSearch = text.trimmed();
    co_await loadCallsPage(1);
}

QCoro::Task<std::optional<Order>> OrdersBoardController::loadOrderDetail(QString orderId)
{
    // The outer optional is empty when the read failed, the inner one when the order does not
    // exist; callers get nothing in both cases.
    const std::optional<std::optional<Order>> read
        = co_await guard(this, m_orders.getOrder(orderId, true), title());
    co_return read ? *read : std::nullopt;
}

QCoro::Task<> OrdersBoardController::showOrderDetail(Order order)
{
    QPointer<OrdersBoardController> self(this);
    const std::optional<Order> read = co_await loadOrderDetail(order.id);
    if (!stillAlive(self) || !read) {
        co_return;
    }
    Q_EMIT orderDetailReady(*read);
}

QCoro::Task<> OrdersBoardController::onCardAction(QString action, Order order)
{
    if (action != u"cancel"_s) {
        co_return;
    }
    if (!m_askReason) {
        qWarning() << "OrdersBoardController: no cancel-reason question to ask; nothing changed";
        co_return;
    }
    QPointer<OrdersBoardController> self(this);
    // No reason means the question was dismissed, and the order stays as it is.
    const std::optional<QString> reason = co_await m_askReason();
    if (!stillAlive(self) || !reason) {
        co_return;
    }
    co_await cancelOrder(order, *reason);
}

QCoro::Task<bool> OrdersBoardController::cancelOrder(Order order, QString reason)
{
    // The permission is checked inside the guarded call, so a refusal is reported like a failed
    // write and the order is not touched.
    auto cancel = [orders = m_orders, id = order.id, reason] {
        requirePermission(Permission::voidSale);
        return orders.cancelOrder(id, currentActor(), reason, false);
    };
    if (!co_await guard(this, cancel, title(), &busy)) {
        co_return false;
    }
    notifySuccess(title(), trKey(u"orders.msg.cancelled"_s, {{u"no"_s, shortOrderNumber(order.orderNo)}}));
    co_return true;
}

QCoro::Task<> OrdersBoardController::openInPos(Order order)
{
    // Checked before the cart question, so a user who may not sell is not asked about a cart
    // first.
    if (!holdsPermission(Permission::makeSale)) {
        notifyError(title(), trKey(u"orders.msg.noSalePermission"_s));
        co_return;
    }
    QPointer<OrdersBoardController> self(this);
    const std::optional<DraftAction> action
        = co_await askUnsavedCartAction(pendingPosCartLineCount(), m_askUnsaved);
    if (!stillAlive(self) || !action) {
        co_return;
    }
    PosOpenRequest request;
    request.orderId = order.id;
    request.draftAction = *action;
    // The qualifier is needed: inside the class, plain `openInPos` names this member, not the free
    // function.
    zavod::openInPos(std::move(request));
}

QCoro::Task<std::optional<Customer>> OrdersBoardController::findCallCustomer(CallLog call) const
{
    if (call.customerId) {
        co_return co_await m_customers.getById(*call.customerId);
    }
    co_return co_await m_customers.findCustomerByPhone(call.phone);
}

QCoro::Task<std::optional<Customer>> OrdersBoardController::openCaller(CallLog call)
{
    const std::optional<std::optional<Customer>> found
        = co_await guard(this, findCallCustomer(call), title());
    co_return found ? *found : std::nullopt;
}

QCoro::Task<> OrdersBoardController::startOrderFromCall(CallLog call, QString orderType)
{
    if (!holdsPermission(Permission::makeSale)) {
        notifyError(title(), trKey(u"orders.msg.noSalePermission"_s));
        co_return;
    }
    QPointer<OrdersBoardController> self(this);
    const std::optional<std::optional<Customer>> found
        = co_await guard(this, findCallCustomer(call), title());
    // An empty `found` is a failed lookup and ends the action. A lookup that found no customer
    // goes on, and the till gets the number alone.
    if (!stillAlive(self) || !found) {
        co_return;
    }
    const std::optional<Customer>& customer = *found;
    std::optional<IncomingCall> enriched;
    if (IncomingCallService* service = services().find<IncomingCallService>()) {
        // Rebuilt from the log entry under its own id, with the customer already looked up.
        IncomingCall logged;
        logged.id = call.id;
        logged.phone = call.phone;
        logged.receivedAt = call.createdAt;
        logged.deviceName = call.deviceName;
        logged.customer = customer;
        enriched = co_await guard(this, service->enrichCall(logged), title());
        if (!stillAlive(self)) {
            co_return;
        }
    }
    // Asked after the lookups, so the line count is that of the cart at this moment.
    const std::optional<DraftAction> action
        = co_await askUnsavedCartAction(pendingPosCartLineCount(), m_askUnsaved);
    if (!stillAlive(self) || !action) {
        co_return;
    }
    PosOpenRequest request;
    request.orderType = orderType;
    // The customer from the enriched call wins; the one looked up above fills in when enrichment
    // gave none.
    request.customer = enriched && enriched->customer ? enriched->customer : customer;
    request.phone = call.phone;
    request.call = enriched;
    request.draftAction = *action;
    zavod::openInPos(std::move(request));
}

} // namespace zavod
