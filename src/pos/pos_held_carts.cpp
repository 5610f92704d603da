/*
 * Moves a sale between the till and the stored held carts. Holding writes the lines, the sale
 * discount, the customer's id and the user's id as one row and then empties the sale; resuming
 * deletes the row and fills the sale from it. Both check the cart first and then run their steps
 * through guard with the sale's checkoutBusy flag. The steps throw to refuse, and look at the
 * owner after a wait before they touch the sale.
 */
#include "pos/pos_held_carts.h"

#include "core/async.h"
#include "core/change_event_bus.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_sale_state.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The signed-in user, after the permission; the refusals of a till action that writes as them.
User requireSignedIn(Permission permission)
{
    // No session service, a missing permission and no signed-in user are each refused by an
    // exception, so a caller that gets a user back can write its id without a further check.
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

PosHeldCarts::PosHeldCarts(QObject& owner, PosSaleState& sale)
    : m_owner(owner)
    , m_sale(sale)
{
}

QCoro::Task<> PosHeldCarts::reloadHeldOrders()
{
    QPointer<QObject> self(&m_owner);
    const QList<HeldOrder> held = co_await m_heldOrders.list();
    // If the read throws, this line is not reached and the list shown before stays.
    if (stillAlive(self)) {
        heldOrders = held;
    }
}

QCoro::Task<> PosHeldCarts::holdOrder(QString label)
{
    if (m_sale.cart.value().isEmpty()) {
        notifyInfo(trKey(u"pos.notify.holdTitle"_s), trKey(u"pos.msg.cartEmpty"_s));
        co_return;
    }
    co_await guard(
        &m_owner, [this, label] { return holdSteps(label); }, trKey(u"pos.notify.holdOrderTitle"_s),
        &m_sale.checkoutBusy);
}

QCoro::Task<> PosHeldCarts::holdSteps(QString label)
{
    const User user = requireSignedIn(Permission::holdOrder);
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(trKey(u"pos.val.enterHeldOrderName"_s));
    }
    HeldOrder order;
    order.id = newId();
    order.label = trimmed;
    if (const std::optional<Customer> attached = m_sale.customer.value()) {
        order.customerId = attached->id;
    }
    order.userId = user.id;
    // The discount is stored together with the lines, because resumeSteps reads it back from the
    // same order.
    order.cartJson = HeldOrder::cartToJson(m_sale.cart.value(), m_sale.saleDiscount.value());
    QPointer<QObject> self(&m_owner);
    const HeldOrder held = co_await m_heldOrders.hold(order);
    if (!stillAlive(self)) {
        co_return;
    }
    // Reset only once the row is written; before that the sale is the only copy of the cart.
    m_sale.reset();
    notifySuccess(trKey(u"pos.notify.holdTitle"_s), trKey(u"pos.msg.orderHeld"_s, labelParam(held.label)));
}

QCoro::Task<> PosHeldCarts::resumeHeldOrder(HeldOrder order)
{
    if (!m_sale.cart.value().isEmpty()) {
        notifyInfo(trKey(u"pos.notify.resumeTitle"_s), trKey(u"pos.msg.finishBeforeResume"_s));
        co_return;
    }
    co_await guard(
        &m_owner, [this, order] { return resumeSteps(order); }, trKey(u"pos.notify.resumeOrderTitle"_s),
        &m_sale.checkoutBusy);
}

QCoro::Task<> PosHeldCarts::resumeSteps(HeldOrder order)
{
    // Read before the row goes: lines that cannot be read must not cost the cashier the cart.
    const QList<CartLine> lines = order.cartLines();
    // Read along with the lines before the delete, so all that the sale needs from the stored text
    // is in hand when the row goes.
    const qint64 discount = order.saleDiscount();
    QPointer<QObject> self(&m_owner);
    std::optional<NotFoundException> gone;
    try {
        // The delete also settles who gets the cart: if the row was already resumed or discarded
        // elsewhere, it ends in NotFoundException and the lines are not sold twice.
        co_await m_heldOrders.remove(order.id);
    } catch (const NotFoundException& missing) {
        gone = missing;
    }
    if (gone) {
        if (stillAlive(self)) {
            co_await reloadHeldOrders();
        }
        throw *gone;
    }
    if (!stillAlive(self)) {
        co_return;
    }
    m_sale.saleDiscount = discount;
    // The row is gone by now, so the lines go into the sale before the customer is read; a failure
    // of that read cannot lose them.
    m_sale.cart = lines;
    std::optional<Customer> buyer;
    if (order.customerId) {
        buyer = co_await m_customers.getById(*order.customerId);
        if (!stillAlive(self)) {
            co_return;
        }
    }
    // Assigned even when empty, so a customer chosen before the resume does not stay on this sale.
    m_sale.customer = buyer;
    emitDataChange(DataDomain::heldOrders, u"held_order.resume"_s, order.id);
    notifySuccess(trKey(u"pos.notify.resumeTitle"_s), trKey(u"pos.msg.resumed"_s, labelParam(order.label)));
}

QCoro::Task<> PosHeldCarts::discardHeldOrder(HeldOrder order)
{
    // Only the id is needed, and the sale is left alone, so this works with lines in the cart.
    co_await guard(
        &m_owner, [this, id = order.id] { return m_heldOrders.remove(id); },
        trKey(u"pos.notify.discardOrderTitle"_s), &m_sale.checkoutBusy);
}

} // namespace zavod
