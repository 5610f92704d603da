// The café order header's actions on the till: the order's type, waiter and guests, and
// cancelling the order the cart shows.
#include "core/actor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

using namespace till_cafe;

namespace {

// checkTypeChange drops a type outside these three before it can reach the sale or a stored order.
bool isOrderType(const QString& type)
{
    return type == kDineIn || type == kTakeaway || type == kDelivery;
}

// A till with no session service counts as lacking the permission, so the cancel is refused rather
// than let through.
void requireVoidSale()
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::voidSale));
    }
    session->requirePermission(Permission::voidSale);
}

} // namespace

// With no order loaded, delivery is accepted here without a phone; saveOrder asks for it when the
// cart is saved.
QCoro::Task<> PosCafeSession::pickOrderType(QString type)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    // The details are asked for only when the order may become a delivery at all: a table
    // order keeps its type, and asking for a phone it cannot use would only be refused after.
    if (type == kDelivery && order && !order->isDineIn() && m_sale.orderType.value() != kDelivery
        && !m_sale.deliveryDetails.value().hasPhone()) {
        // The till can be destroyed while the dialog is open, so its members may be touched after
        // the await only if this pointer still holds.
        QPointer<QObject> self(&m_owner);
        const bool saved = co_await editDeliveryDetails(true);
        if (!stillAlive(self) || !saved) {
            co_return;
        }
    }
    // checkTypeChange reads the current order again, so a change made during the dialog is
    // respected.
    co_await checkTypeChange(type);
}

QCoro::Task<> PosCafeSession::checkTypeChange(QString type)
{
    if (!m_sale.isCafeMode() || !isOrderType(type) || type == m_sale.orderType.value()) {
        co_return;
    }
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        m_sale.orderType = type;
        m_sale.setOrderTypeChosen(true);
        co_return;
    }
    // Dine-in is locked in both directions: a table order cannot leave it and another order cannot
    // enter it. A takeaway order picked as delivery goes on to the update; picked as dine-in it
    // only gets the notice.
    if (order->isDineIn() || type == kDineIn) {
        notifyInfo(cafeTitle(), trKey(u"pos.cafe.typeLocked"_s));
        co_return;
    }
    OrderDetailsChange change;
    change.orderType = type;
    // The id and the change are captured by value, so the action keeps to the order read above
    // even if another is loaded before it runs.
    co_await applyOrderAction([this, orderId = order->id, change] {
        return m_orders.updateDetails(orderId, currentActor(), change);
    });
}

QCoro::Task<> PosCafeSession::setOrderWaiter(std::optional<QString> waiterId)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        co_return;
    }
    co_await applyOrderAction([this, orderId = order->id, waiterId] {
        return m_orders.assignWaiter(orderId, waiterId, currentActor());
    });
}

QCoro::Task<> PosCafeSession::setOrderGuests(int guests)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        co_return;
    }
    // Only the guest count is set, so the change names no other detail of the order.
    OrderDetailsChange change;
    change.guests = guests;
    co_await applyOrderAction([this, orderId = order->id, change] {
        return m_orders.updateDetails(orderId, currentActor(), change);
    });
}

// Collects the reason only. cancelCurrentOrder then reads the current order afresh and returns
// false if it has gone during the dialog.
QCoro::Task<> PosCafeSession::askCancelCurrentOrder()
{
    if (!m_sale.currentOrder.value()) {
        co_return;
    }
    if (!m_askCancelOrderReason) {
        qWarning() << "PosController.askCancelCurrentOrder: no cancel dialog to show";
        co_return;
    }
    QPointer<QObject> self(&m_owner);
    const std::optional<QString> reason = co_await m_askCancelOrderReason();
    if (!stillAlive(self) || !reason) {
        co_return;
    }
    co_await cancelCurrentOrder(*reason);
}

// True only when the cancel was written and the till still exists; no order, a refusal or a
// failure gives false.
QCoro::Task<bool> PosCafeSession::cancelCurrentOrder(QString reason)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        co_return false;
    }
    QPointer<QObject> self(&m_owner);
    const bool cancelled = co_await guard(
        &m_owner, [this, orderId = order->id, reason] { return cancelOrderSteps(orderId, reason); },
        cafeTitle(), &m_sale.checkoutBusy);
    if (!stillAlive(self) || !cancelled) {
        co_return false;
    }
    // The cashier may have opened another order while the cancel was written.
    if (m_sale.currentOrder.value() && m_sale.currentOrder.value()->id == order->id) {
        m_sale.reset();
    }
    // The number comes from the copy taken at the start, because the reset above may have emptied
    // the current order.
    notifySuccess(
        cafeTitle(), trKey(u"pos.cafe.orderCancelled"_s, {{u"no"_s, shortOrderNumber(order->orderNo)}}));
    co_return true;
}

// The permission check sits inside the guarded steps, so a refusal takes the same path as a failed
// write. The strings are taken by value because this coroutine can outlive the lambda that started
// it.
QCoro::Task<> PosCafeSession::cancelOrderSteps(QString orderId, QString reason)
{
    requireVoidSale();
    co_await m_orders.cancelOrder(std::move(orderId), currentActor(), std::move(reason));
}

} // namespace zavod
