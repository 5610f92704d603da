/*
 * Changes the sale in the cart: parks it as a held order, puts a held order back, attaches a
 * customer, edits a line and sets the sale discount. Holding and resuming first check the cart,
 * then run their steps through guard with checkoutBusy, so the steps report refusals by throwing.
 * After each database wait that precedes a change to the sale, the controller is checked through a
 * QPointer, because it may be gone by then. Line edits and the customer may also concern an order,
 * which is why they pass through queueOrderLineEdit and carryCustomerIntoOrder.
 */
#include "core/async.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/cart_edits.h"
#include "pos/pos_controller.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCustomerPickPage = 20;

// The signed-in user, after the permission; the refusals of a till action that writes as them.
User requireSignedIn(Permission permission)
{
    // The permission is checked before the user is read, so a caller without it gets the
    // permission refusal and not the sign-in one. The returned copy stays valid if the session
    // changes during a later wait.
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(permission));
    }
    session->requirePermission(permission);
    const std::optional<User> user = session->currentUser();
    if (!user) {
        throw AuthException(trKey(u"pos.msg.noUserLoggedIn"_s));
    }
    return *user;
}

TrParams labelParam(const QString& label)
{
    return {{u"label"_s, label}};
}

} // namespace

QCoro::Task<> PosController::holdOrder(QString label)
{
    if (cart.value().isEmpty()) {
        notifyInfo(trKey(u"pos.notify.holdTitle"_s), trKey(u"pos.msg.cartEmpty"_s));
        co_return;
    }
    co_await guard(
        this, [this, label] { return holdSteps(label); }, trKey(u"pos.notify.holdOrderTitle"_s),
        &checkoutBusy);
}

// Everything that can refuse runs before the write, and the sale is reset only after hold() has
// returned, so a failure at any step leaves the cart as it was. A label of "  Anna " is stored as
// "Anna"; one of blanks alone is refused.
QCoro::Task<> PosController::holdSteps(QString label)
{
    const User user = requireSignedIn(Permission::holdOrder);
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(trKey(u"pos.val.enterHeldOrderName"_s));
    }
    HeldOrder order;
    order.id = newId();
    order.label = trimmed;
    if (const std::optional<Customer> attached = customer.value()) {
        order.customerId = attached->id;
    }
    order.userId = user.id;
    order.cartJson = HeldOrder::cartLinesToJson(cart.value());
    QPointer<PosController> self(this);
    const HeldOrder held = co_await m_heldOrders.hold(order);
    if (!stillAlive(self)) {
        co_return;
    }
    resetSale();
    notifySuccess(trKey(u"pos.notify.holdTitle"_s), trKey(u"pos.msg.orderHeld"_s, labelParam(held.label)));
}

QCoro::Task<> PosController::resumeHeldOrder(HeldOrder order)
{
    // resumeSteps overwrites the cart, so lines already in it would be lost without this check.
    if (!cart.value().isEmpty()) {
        notifyInfo(trKey(u"pos.notify.resumeTitle"_s), trKey(u"pos.msg.finishBeforeResume"_s));
        co_return;
    }
    co_await guard(
        this, [this, order] { return resumeSteps(order); }, trKey(u"pos.notify.resumeOrderTitle"_s),
        &checkoutBusy);
}

QCoro::Task<> PosController::resumeSteps(HeldOrder order)
{
    // Read before the row goes: lines that cannot be read must not cost the cashier the cart.
    const QList<CartLine> lines = order.cartLines();
    QPointer<PosController> self(this);
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // list is reloaded after the handler has ended.
    std::optional<NotFoundException> gone;
    try {
        co_await m_heldOrders.remove(order.id);
    } catch (const NotFoundException& missing) {
        gone = missing;
    }
    if (gone) {
        if (stillAlive(self)) {
            co_await reloadHeldOrders();
        }
        // Thrown again so that guard sees the failure; the cart has not been touched yet.
        throw *gone;
    }
    if (!stillAlive(self)) {
        co_return;
    }
    // The discount belongs to the sale and not to the lines, so one left from before must not
    // apply to the resumed cart.
    saleDiscount = 0;
    cart = lines;
    std::optional<Customer> buyer;
    if (order.customerId) {
        // An id whose record is not found gives no customer, and the order is resumed without one.
        buyer = co_await m_customers.getById(*order.customerId);
        if (!stillAlive(self)) {
            co_return;
        }
    }
    customer = buyer;
    emitDataChange(DataDomain::heldOrders, u"held_order.resume"_s, order.id);
    notifySuccess(trKey(u"pos.notify.resumeTitle"_s), trKey(u"pos.msg.resumed"_s, labelParam(order.label)));
}

QCoro::Task<> PosController::discardHeldOrder(HeldOrder order)
{
    co_await guard(
        this, [this, id = order.id] { return m_heldOrders.remove(id); },
        trKey(u"pos.notify.discardOrderTitle"_s), &checkoutBusy);
}

QCoro::Task<QList<Customer>> PosController::searchCustomers(QString text)
{
    const QString trimmed = text.trimmed();
    // Blank text becomes no search at all, so "  " lists the first page unfiltered.
    const std::optional<QString> search = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    const PagedResult<Customer> found
        = co_await m_customers.listCustomers(kCustomerPickPage, 1, search, false);
    co_return found.items;
}

void PosController::selectCustomer(std::optional<Customer> chosen)
{
    customer = chosen;
    carryCustomerIntoOrder(chosen);
}

void PosController::updateLine(
    int index, qint64 discount, std::optional<QString> notes, qint64 unitPrice, double qty)
{
    // True means the edit was taken over for an order's line, and the local cart must then stay as
    // it is. The notes are moved only after this call has had its use of them.
    if (queueOrderLineEdit(index, discount, notes, unitPrice, qty)) {
        return;
    }
    cart = cart::updateLine(cart.value(), index, discount, std::move(notes), unitPrice, qty);
}

// There is no guard here, so a refusal reaches the caller as an exception and saleDiscount keeps
// its value.
void PosController::applySaleDiscount(SaleDiscountMode mode, double value)
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::applyDiscount));
    }
    session->requirePermission(Permission::applyDiscount);
    // The amount is worked out from the lines as they are now. Before "::" C++ looks up only
    // namespaces, types and templates, so cart:: means the namespace although the class has a
    // member of that name.
    saleDiscount = cart::applySaleDiscount(cart.value(), mode, value);
}

} // namespace zavod
