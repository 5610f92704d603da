/*
 * Takes payment for a café order, either a cart that was never saved (`draft`) or an order already
 * open. Input is checked first; then one transaction creates the sale, closes the order against it
 * and reads the order back, so sale and order are written together. The order's closing time,
 * customer, discount and total are taken from the stored sale, which is why the sale must be
 * created before closeForSale runs. Notices go out after the transaction has finished.
 */
#include "cafe/order_repository.h"
#include "core/actor.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/translations.h"
#include "data/row_values.h"
#include "sales/sale_repository.h"

#include <algorithm>
#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

NotFoundException orderGone()
{
    return NotFoundException(
        trWithFallback(u"orders.error.notFound"_s, u"This order does not exist any more."_s));
}

// A cart paid without ever being saved: written at once as a closed order of the sale.
void insertClosedOrder(Connection& tx, const QString& orderId, const OrderDraft& draft, const Sale& stored,
    const Actor& actor, const QString& now)
{
    // The row goes in as closed, but a cart for a table must still not be paid over an order that
    // is open there.
    if (draft.tableId) {
        OrderRepository::ensureTableFree(tx, *draft.tableId);
    }
    // newOrderRow gives an open order with the draft's customer; the inserts after it replace
    // those values, since QVariantMap::insert overwrites an existing key.
    QVariantMap row = OrderRepository::newOrderRow(tx, orderId, draft, actor, now);
    row.insert(u"status"_s, u"closed"_s);
    row.insert(u"customer_id"_s, optionalValue(stored.customerId ? stored.customerId : draft.customerId));
    row.insert(u"closed_at"_s, now);
    row.insert(u"sale_id"_s, stored.id);
    tx.insert(u"orders"_s, row);
}

} // namespace

void OrderRepository::closeForSale(Connection& tx, const QString& orderId, const CheckoutTarget& target,
    const Sale& stored, const Actor& actor)
{
    // The sale's own time: the order closes at the instant the sale was written.
    const QString now = dateParam(stored.createdAt);
    if (target.draft) {
        insertClosedOrder(tx, orderId, *target.draft, stored, actor, now);
        upsertItems(tx, orderId, target.lines, actor, now);
    } else {
        // Loaded again inside the transaction: the order may have been paid or cancelled since
        // checkout read its type, and then this throws.
        const Order order = loadOpenOrder(tx, orderId);
        // If the till loaded revision 4 and a waiter has since added a line, the order is at 5 and
        // the payment is refused. Without an expected revision this comparison is skipped.
        if (target.expectedRevision && *target.expectedRevision != order.revision) {
            throw OrderChangedException();
        }
        const std::optional<QString> customerId = stored.customerId ? stored.customerId : order.customerId;
        updateOrderRow(tx, orderId,
            {{u"status"_s, u"closed"_s}, {u"sale_id"_s, stored.id}, {u"closed_at"_s, now},
                {u"customer_id"_s, optionalValue(customerId)}},
            now);
    }
    // Must come last, since it sums the lines stored in order_items, which in the draft case were
    // written just above.
    applySaleTotals(tx, orderId, stored);
}

void OrderRepository::applySaleTotals(Connection& tx, const QString& orderId, const Sale& stored)
{
    Result sums = tx.select(u"SELECT COALESCE(SUM(line_total), 0) AS subtotal, "
                            u"COALESCE(SUM(discount_amount), 0) AS line_discounts "
                            u"FROM order_items WHERE order_id = ?"_s,
        {orderId});
    qint64 subtotal = 0;
    qint64 lineDiscounts = 0;
    if (sums.next()) {
        subtotal = sums.row().int64(sums.row().column(u"subtotal"));
        lineDiscounts = sums.row().int64(sums.row().column(u"line_discounts"));
    }
    // line_total is already net of line discounts, so only the rest of the sale's discount belongs
    // to the order. With lines of 10000 gross, 500 off on a line and a sale discount of 1500, the
    // subtotal is 9500 and the order's discount 1000.
    tx.execute(u"UPDATE orders SET subtotal = ?, discount_amount = ?, total = ? WHERE id = ?"_s,
        {subtotal, std::max<qint64>(0, stored.discountAmount - lineDiscounts), stored.total, orderId});
}

QCoro::Task<OrderCheckout> OrderRepository::checkout(
    Actor actor, CheckoutTarget target, QList<SalePayment> payments, Sale sale, QList<SaleItem> items) const
{
    // Equal answers mean both or neither were given, which is a caller's mistake and not a
    // cashier's.
    if (target.orderId.has_value() == target.draft.has_value()) {
        throw std::invalid_argument("checkout needs exactly one of orderId / draft");
    }
    // closeForSale does not validate again, so a draft and its lines must pass here.
    if (target.draft) {
        validateDraft(*target.draft);
        validateLines(target.lines);
        sale.orderType = target.draft->orderType;
    } else {
        const std::optional<Order> order = co_await getOrder(*target.orderId, false);
        if (!order) {
            throw orderGone();
        }
        sale.orderType = order->orderType;
    }
    const QString orderId = target.orderId.value_or(newId());
    // The sale is the till's, under whoever is signed in; the order closes under `actor`.
    const Actor cashier = currentActor();
    const QString now = nowIso();
    struct Paid {
        CreatedSale sale;
        Order order;
    };
    const Paid paid = co_await db().transaction([=](Connection& tx) {
        CreatedSale created = SaleRepository::createSale(tx, items, payments, sale, cashier, now);
        closeForSale(tx, orderId, target, created.sale, actor);
        // Read after the totals are applied, so the returned order has its final status, amounts
        // and revision.
        std::optional<Order> closed = getOrder(tx, orderId, true);
        if (!closed) {
            throw orderGone();
        }
        return Paid{std::move(created), *std::move(closed)};
    });
    const Sale& stored = paid.sale.sale;
    co_await announce(SaleRepository::createdSaleNotice(paid.sale));
    co_await announce(orderNotice(u"order.close"_s,
                          paid.order.orderNo + u" paid \u2014 invoice "_s + stored.invoiceNo + u", total "_s
                              + QString::number(stored.total),
                          paid.order),
        actor.username);
    co_return OrderCheckout{paid.order, stored};
}

} // namespace zavod
