// The café order header's actions on the till: the order's type, waiter and guests, and
// cancelling the order the cart shows.
#include "core/actor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_controller.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

using namespace till_cafe;

namespace {

// The comparison is exact, so a type in any other spelling counts as unknown and checkTypeChange
// drops it without a message.
bool isOrderType(const QString& type)
{
    return type == kDineIn || type == kTakeaway || type == kDelivery;
}

// With no session service there is nobody to check, so the call is refused as a missing permission
// instead of being let through.
void requireVoidSale()
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::voidSale));
    }
    session->requirePermission(Permission::voidSale);
}

} // namespace

// Without an order, or with a table order, the details are not asked for and checkTypeChange
// decides alone. A takeaway order with no phone that is switched to delivery opens the details
// first; leaving them unsaved ends here with the type unchanged.
QCoro::Task<> PosController::pickOrderType(QString type)
{
    const std::optional<Order> order = currentOrder.value();
    // The details are asked for only when the order may become a delivery at all: a table
    // order keeps its type, and asking for a phone it cannot use would only be refused after.
    if (type == kDelivery && order && !order->isDineIn() && orderType.value() != kDelivery
        && !deliveryDetails.value().hasPhone()) {
        QPointer<PosController> self(this);
        const bool saved = co_await editDeliveryDetails(true);
        if (!stillAlive(self) || !saved) {
            co_return;
        }
    }
    co_await checkTypeChange(type);
}

QCoro::Task<> PosController::checkTypeChange(QString type)
{
    if (!isCafeMode() || !isOrderType(type) || type == orderType.value()) {
        co_return;
    }
    const std::optional<Order> order = currentOrder.value();
    if (!order) {
        orderType = type;
        m_orderTypeChosen = true;
        co_return;
    }
    // Dine-in is locked in both directions: a table order cannot become takeaway, and a takeaway
    // order cannot become dine-in. Past this line only takeaway and delivery can replace each
    // other.
    if (order->isDineIn() || type == kDineIn) {
        notifyInfo(cafeTitle(), trKey(u"pos.cafe.typeLocked"_s));
        co_return;
    }
    OrderDetailsChange change;
    change.orderType = type;
    // The id is copied into the action, so the write goes to the order read above even if
    // currentOrder changes meanwhile.
    co_await applyOrderAction([this, orderId = order->id, change] {
        return m_orders.updateDetails(orderId, currentActor(), change);
    });
}

QCoro::Task<> PosController::setOrderWaiter(std::optional<QString> waiterId)
{
    const std::optional<Order> order = currentOrder.value();
    if (!order) {
        co_return;
    }
    co_await applyOrderAction([this, orderId = order->id, waiterId] {
        return m_orders.assignWaiter(orderId, waiterId, currentActor());
    });
}

QCoro::Task<> PosController::setOrderGuests(int guests)
{
    const std::optional<Order> order = currentOrder.value();
    if (!order) {
        co_return;
    }
    // Only the guest count is set on the change; the order type set by checkTypeChange is not
    // touched here.
    OrderDetailsChange change;
    change.guests = guests;
    co_await applyOrderAction([this, orderId = order->id, change] {
        return m_orders.updateDetails(orderId, currentActor(), change);
    });
}

QCoro::Task<> PosController::askCancelCurrentOrder()
{
    if (!currentOrder.value()) {
        co_return;
    }
    if (!m_askCancelOrderReason) {
        qWarning() << "PosController.askCancelCurrentOrder: no cancel dialog to show";
        co_return;
    }
    QPointer<PosController> self(this);
    const std::optional<QString> reason = co_await m_askCancelOrderReason();
    // No reason means the dialog was left without an answer, and then nothing is cancelled.
    if (!stillAlive(self) || !reason) {
        co_return;
    }
    co_await cancelCurrentOrder(*reason);
}

// True means the cancel was written and the controller still exists; no order, a failed write or a
// destroyed controller gives false.
QCoro::Task<bool> PosController::cancelCurrentOrder(QString reason)
{
    const std::optional<Order> order = currentOrder.value();
    if (!order) {
        co_return false;
    }
    QPointer<PosController> self(this);
    const bool cancelled = co_await guard(
        this, [this, orderId = order->id, reason] { return cancelOrderSteps(orderId, reason); }, cafeTitle(),
        &checkoutBusy);
    if (!stillAlive(self) || !cancelled) {
        co_return false;
    }
    // The cashier may have opened another order while the cancel was written.
    if (currentOrder.value() && currentOrder.value()->id == order->id) {
        resetSale();
    }
    // The number comes from the order read at the start, so the message names the cancelled order
    // even when another one is now in the cart.
    notifySuccess(
        cafeTitle(), trKey(u"pos.cafe.orderCancelled"_s, {{u"no"_s, shortOrderNumber(order->orderNo)}}));
    co_return true;
}

QCoro::Task<> PosController::cancelOrderSteps(QString orderId, QString reason)
{
    // The permission is checked inside the guarded steps, so a refusal ends in guard like a failed
    // write, and before anything is written.
    requireVoidSale();
    co_await m_orders.cancelOrder(std::move(orderId), currentActor(), std::move(reason));
}

} // namespace zavod
