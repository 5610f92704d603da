/*
 * Answers the requests by which waiter phones read and change tables and their orders. A typical
 * change passes the waiter, permission and order checks of `checkTableAccess`, reads its body
 * fields, calls `m_orders`, and ends in `orderReply`, which reads the order again and sends it.
 * Refusals leave as exceptions. The service can be destroyed while a coroutine is suspended, so
 * the handlers take a `QPointer` to it before their first wait and call `ensureAlive` before they
 * go on using members or the connection. `m_floor` supplies only the table list.
 */
#include "phone_server/lan_order_api.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_json.h"
#include "phone_server/lan_principal.h"
#include "phone_server/lan_server_service.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A `QPointer` turns null when its object is destroyed. Throwing here unwinds the coroutine before
// it touches members or a connection that may be gone with the service.
void ensureAlive(const QPointer<LanServerService>& service)
{
    if (!service) {
        throw LanConnectionClosed();
    }
}

// Treats null like a missing key. The pointer leads into `body`, so it is good only while `body`
// lives unchanged.
const Json* fieldOf(const Json& body, const char* name)
{
    const auto it = body.find(name);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// The "id" of the path is a table for `openTable` and an order for the other handlers that use it.
QString pathId(const LanApiRequest& request)
{
    return request.params.value(u"id"_s);
}

QString itemId(const LanApiRequest& request)
{
    return request.params.value(u"itemId"_s);
}

} // namespace

LanOrderApi::LanOrderApi(LanApi& api, LanServerService& service)
    : m_api(api)
    , m_service(service)
{
    // The bus may be missing from the registry; the object is then built all the same, but its
    // table list follows no changes.
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_floor.follow(*bus);
    }
}

Actor LanOrderApi::actorOf(const Waiter& waiter)
{
    return Actor::forWaiter(waiter.id, waiter.fullName, waiter.username);
}

// Checks the kind of value, not its range: 0 and -2 pass, while the text "2" is refused. Limits
// are up to the caller, as in `updateItem`.
std::optional<double> LanOrderApi::readQty(const Json& body, const QString& language)
{
    const Json* value = fieldOf(body, "qty");
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        throw LanHttpException::badField(u"qty"_s, language);
    }
    return value->get<double>();
}

// 4 and 4.0 both give 4; 4.5, "4" and 3000000000 are refused, the last because it exceeds
// 2147483647. Negative numbers within the range pass.
std::optional<int> LanOrderApi::readGuests(const Json& body, const QString& language)
{
    const Json* value = fieldOf(body, "guests");
    if (!value) {
        return std::nullopt;
    }
    // A double holds both limits of a 32-bit int exactly, so the comparisons below are exact at
    // the edges.
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    // Checked as a real before any conversion, so that no value can overflow on the way.
    if (value->is_number()) {
        const double number = value->get<double>();
        // Infinity equals its own truncation and would count as integral, which is why the next
        // line also asks for a finite number.
        const bool integral = value->is_number_integer() || std::trunc(number) == number;
        if (std::isfinite(number) && integral && number >= kLowest && number <= kHighest) {
            return static_cast<int>(number);
        }
    }
    // Reached by values that are not numbers as well as by numbers that failed the check.
    throw LanHttpException::badField(u"guests"_s, language);
}

QStringList LanOrderApi::readAddonIds(const Json& body, const QString& language)
{
    const Json* value = fieldOf(body, "addonIds");
    if (!value) {
        return {};
    }
    if (!value->is_array()) {
        throw LanHttpException::badField(u"addonIds"_s, language);
    }
    QStringList ids;
    for (const Json& element : *value) {
        // One wrong element refuses the whole list, so a line is never added with only some of its
        // add-ons. Order and duplicates are kept.
        if (!element.is_string()) {
            throw LanHttpException::badField(u"addonIds"_s, language);
        }
        ids << QString::fromStdString(element.get<std::string>());
    }
    return ids;
}

std::optional<QString> LanOrderApi::readNotesChange(const Json& body, const QString& language)
{
    // Asks for the key itself, not through `fieldOf`, which would make null look absent and leave
    // a phone no way to clear the notes with it.
    if (!body.contains("notes")) {
        return std::nullopt;
    }
    // The empty string is wrapped in the optional and so still counts as a change, unlike the
    // `nullopt` above.
    return LanApi::readField(body, u"notes"_s, false, true, language).value_or(QString());
}

QCoro::Task<Order> LanOrderApi::loadTableOrder(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    std::optional<Order> order = co_await m_orders.getOrder(pathId(*request), true);
    ensureAlive(alive);
    // A missing order and one that is not dine-in get the same 404, so a phone cannot tell that
    // the other kind exists.
    if (!order || !order->isDineIn()) {
        throw LanHttpException::notFound(request->language);
    }
    co_return *std::move(order);
}

// The order of the steps matters: a waiter without the permission is turned away before the order
// is loaded, and the order must be loaded before its waiter can be compared. Both are returned, so
// handlers need not fetch them again.
QCoro::Task<LanTableAccess> LanOrderApi::checkTableAccess(
    std::shared_ptr<LanApiRequest> request, WaiterPermission permission)
{
    LanPrincipal principal = co_await m_api.requireWaiter(request);
    // Relies on `requireWaiter` having filled in the waiter; an empty optional must not be
    // dereferenced.
    Waiter waiter = *std::move(principal.waiter);
    LanApi::requireWaiterPermission(waiter, permission, request->language);
    Order order = co_await loadTableOrder(request);
    // An order without a waiter is open to anyone who got this far.
    if (order.waiterId && *order.waiterId != waiter.id && !waiter.can(WaiterPermission::viewAllTables)) {
        const QString name = order.waiterName.value_or(QString()).trimmed();
        // A blank waiter name is shown as a dash, so that the sentence does not end in a gap.
        throw LanHttpException(403, u"FORBIDDEN"_s,
            trWithFallback(u"lan.error.otherWaiter"_s, u"This table is handled by @name."_s,
                {{u"name"_s, name.isEmpty() ? u"\u2014"_s : name}}, request->language));
    }
    co_return LanTableAccess{std::move(waiter), std::move(order)};
}

// Reads the order afresh, because the copy a handler holds dates from before its change. The
// parameters are taken by value so that they live in the coroutine's own frame across the wait.
QCoro::Task<> LanOrderApi::orderReply(std::shared_ptr<LanApiRequest> request, QString orderId, int status)
{
    QPointer<LanServerService> alive(&m_service);
    const std::optional<Order> order = co_await m_orders.getOrder(std::move(orderId), true);
    ensureAlive(alive);
    if (!order) {
        throw LanHttpException::notFound(request->language);
    }
    sendLanJson(*request->http, status, {{"order", orderJson(*order)}});
}

QCoro::Task<> LanOrderApi::listTables(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    // The principal is not needed; the call is there to refuse anyone who is not a waiter.
    co_await m_api.requireWaiter(request);
    const QByteArray data = co_await m_floor.data();
    ensureAlive(alive);
    // The list is shared text; only the time is this reply's own.
    const QByteArray serverTime = QByteArray::fromStdString(Json(nowIso().toStdString()).dump());
    // `data` is JSON text already and is pasted in as it stands, which saves parsing and writing
    // the whole list again for each phone.
    sendLanJsonText(*request->http, 200, "{\"data\":" + data + ",\"serverTime\":" + serverTime + '}');
}

// There is no order to check yet, so this asks for the waiter and the permission itself instead of
// using `checkTableAccess`.
QCoro::Task<> LanOrderApi::openTable(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    // A reference into the request is good across the waits because this coroutine holds a share
    // of the request.
    const QString& language = request->language;
    LanPrincipal principal = co_await m_api.requireWaiter(request);
    const Waiter waiter = *std::move(principal.waiter);
    LanApi::requireWaiterPermission(waiter, WaiterPermission::openTable, language);
    const Json body = co_await LanApi::readJsonBody(request);
    ensureAlive(alive);
    std::optional<QString> notes = LanApi::readField(body, u"notes"_s, false, true, language);
    // Without a guest count the order opens with 0.
    const int guests = readGuests(body, language).value_or(0);
    const Order opened = co_await m_orders.openTableOrder(
        actorOf(waiter), pathId(*request), {}, waiter.id, std::move(notes), guests);
    ensureAlive(alive);
    co_await orderReply(request, opened.id, 201);
}

// Skips the check of who handles the order, since reading is open to every waiter. Nothing was
// changed, so the loaded order is sent without a second read.
QCoro::Task<> LanOrderApi::getOrder(std::shared_ptr<LanApiRequest> request)
{
    co_await m_api.requireWaiter(request);
    const Order order = co_await loadTableOrder(request);
    sendLanJson(*request->http, 200, {{"order", orderJson(order)}});
}

QCoro::Task<> LanOrderApi::updateOrder(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const QString& language = request->language;
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::editItems);
    const Json body = co_await LanApi::readJsonBody(request);
    ensureAlive(alive);
    // Both fields are read before anything is written: a bad "guests" refuses the request with the
    // notes untouched. A field that is absent stays empty in the change.
    OrderDetailsChange change;
    change.notes = readNotesChange(body, language);
    change.guests = readGuests(body, language);
    co_await m_orders.updateDetails(access.order.id, actorOf(access.waiter), std::move(change));
    ensureAlive(alive);
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::addItems(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const QString& language = request->language;
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::addItems);
    const Json body = co_await LanApi::readJsonBody(request);
    ensureAlive(alive);
    ProductLineRequest line;
    // The product is the one field that must be there; the result is dereferenced at once, so it
    // has to be read as required.
    line.productId = *LanApi::readField(body, u"productId"_s, true, true, language);
    line.variantId = LanApi::readField(body, u"variantId"_s, false, true, language);
    // Leaving out the quantity means one piece.
    line.qty = readQty(body, language).value_or(1.0);
    line.addonIds = readAddonIds(body, language);
    line.notes = LanApi::readField(body, u"notes"_s, false, true, language);
    co_await m_orders.addProductItem(access.order.id, actorOf(access.waiter), std::move(line));
    ensureAlive(alive);
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::updateItem(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const QString& language = request->language;
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::editItems);
    const Json body = co_await LanApi::readJsonBody(request);
    ensureAlive(alive);
    OrderItemChange change;
    // Without a quantity the range check below is skipped and only the notes can change. A
    // quantity of 0 is refused, not taken as a removal, which has its own route.
    change.qty = readQty(body, language);
    // The bound of an added line holds for a changed one: a phone never needs more, and a huge
    // quantity would overflow the line total.
    if (change.qty && !(*change.qty > 0 && *change.qty <= OrderRepository::kMaxProductQty)) {
        throw ValidationException(trWithFallback(
            u"orders.error.qtyPositive"_s, u"The quantity must be greater than zero."_s, {}, language));
    }
    change.notes = readNotesChange(body, language);
    co_await m_orders.updateItem(
        access.order.id, itemId(*request), actorOf(access.waiter), std::move(change));
    ensureAlive(alive);
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::removeItem(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::removeItems);
    // Needs no `ensureAlive` before it: `loadTableOrder`, called within the access check, made
    // that check after its own wait.
    co_await m_orders.removeItem(access.order.id, itemId(*request), actorOf(access.waiter));
    ensureAlive(alive);
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::requestBill(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::requestBill);
    // Carries the message out of the catch block, so that `ensureAlive` runs before any reply is
    // chosen. Any `ValidationException` of the call is reported as ORDER_EMPTY; other exceptions
    // pass through.
    std::optional<QString> empty;
    try {
        co_await m_orders.requestBill(access.order.id, actorOf(access.waiter));
    } catch (const ValidationException& e) {
        empty = e.message();
    }
    ensureAlive(alive);
    if (empty) {
        throw LanHttpException(422, u"ORDER_EMPTY"_s, *empty);
    }
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::transferOrder(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::transferTable);
    const Json body = co_await LanApi::readJsonBody(request);
    ensureAlive(alive);
    // The access check covered the order being moved; the target table goes on to `m_orders` by
    // its id alone.
    const QString tableId = *LanApi::readField(body, u"tableId"_s, true, true, request->language);
    co_await m_orders.transferOrder(access.order.id, tableId, actorOf(access.waiter));
    ensureAlive(alive);
    co_await orderReply(request, access.order.id);
}

QCoro::Task<> LanOrderApi::assignMe(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    LanPrincipal principal = co_await m_api.requireWaiter(request);
    const Waiter waiter = *std::move(principal.waiter);
    // `checkTableAccess` would add nothing here, as its test of who handles the order is lifted by
    // this same permission.
    LanApi::requireWaiterPermission(waiter, WaiterPermission::viewAllTables, request->language);
    const Order order = co_await loadTableOrder(request);
    co_await m_orders.assignWaiter(order.id, waiter.id, actorOf(waiter));
    ensureAlive(alive);
    co_await orderReply(request, order.id);
}

QCoro::Task<> LanOrderApi::cancelOrder(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    // Asks for the permission to open tables, so whoever may open one may also undo it.
    const LanTableAccess access = co_await checkTableAccess(request, WaiterPermission::openTable);
    const QString reason
        = trWithFallback(u"lan.cancelReason"_s, u"Opened by mistake (Waiter App)"_s, {}, request->language);
    // As in `requestBill`, the message waits until the service is known to be alive.
    std::optional<QString> notEmpty;
    try {
        co_await m_orders.cancelOrder(access.order.id, actorOf(access.waiter), reason, true);
    } catch (const ValidationException& e) {
        notEmpty = e.message();
    }
    ensureAlive(alive);
    if (notEmpty) {
        throw LanHttpException(422, u"ORDER_NOT_EMPTY"_s, *notEmpty);
    }
    // Answers with a plain confirmation instead of the order, unlike the other changes.
    sendLanJson(*request->http, 200, {{"ok", true}});
}

} // namespace zavod
