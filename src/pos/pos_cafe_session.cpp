// The till's café session: the café lists, hand-offs from the café screens, tables and saved
// orders opened into the cart, and the order writes whose result the cart then shows.
#include "pos/pos_cafe_session.h"

#include "core/actor.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_cart.h"
#include "pos/pos_sale_state.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

using namespace till_cafe;

namespace {

CartLine cartLineOf(const OrderItem& item)
{
    CartLine line;
    line.productId = item.productId;
    line.name = item.productName;
    line.barcode = item.barcode;
    line.unitPrice = item.unitPrice;
    line.costPrice = item.costPrice;
    line.qty = item.qty;
    line.discountAmount = item.discountAmount;
    line.unit = item.unit;
    line.variantId = item.variantId;
    line.variantName = item.variantName;
    line.addons = item.addons;
    line.notes = item.notes;
    // Ties the cart line to its stored order item, which a line without a saved order has no id
    // for.
    line.orderItemId = item.id;
    return line;
}

} // namespace

PosCafeSession::PosCafeSession(QObject& owner, PosSaleState& sale)
    : m_owner(owner)
    , m_sale(sale)
{
}

// Reads one list after another and publishes each as soon as it arrives, so a later read that
// fails leaves the earlier lists updated.
QCoro::Task<> PosCafeSession::loadCafeSettings()
{
    if (!m_sale.isCafeMode()) {
        openOrders = QList<Order>();
        waiters = QList<Waiter>();
        co_return;
    }
    // The owner may be gone when a read returns, so members are touched again only after
    // stillAlive(self) has passed.
    QPointer<QObject> self(&m_owner);
    const QList<Waiter> active = co_await m_waiters.listActive();
    if (!stillAlive(self)) {
        co_return;
    }
    waiters = active;
    QList<Order> open = co_await m_orders.listOpenOrders();
    if (!stillAlive(self)) {
        co_return;
    }
    // Dine-in orders are reached through their tables.
    open.removeIf([](const Order& order) { return order.isDineIn(); });
    openOrders = open;
    co_await refreshCurrentOrder();
    if (!stillAlive(self) || !m_tablesPanelOpen) {
        co_return;
    }
    const QList<TableWithOrder> live = co_await m_cafeTables.listTablesWithOrders();
    // The chooser may have closed during the read, so the flag is checked a second time.
    if (stillAlive(self) && m_tablesPanelOpen) {
        tables = live;
    }
}

QCoro::Task<> PosCafeSession::applyCafeRequest(PosOpenRequest request)
{
    QPointer<QObject> self(&m_owner);
    // Settles the present cart before anything else is opened. Discard and save act only on a cart
    // without an order, because the lines of a loaded order are already stored.
    switch (request.draftAction) {
    case DraftAction::keep:
        break;
    case DraftAction::discard:
        if (!m_sale.currentOrder.value()) {
            m_sale.reset();
        }
        break;
    case DraftAction::save:
        if (!m_sale.cart.value().isEmpty() && !m_sale.currentOrder.value()) {
            const std::optional<Order> kept = co_await keepCartAsOrder();
            // The cart stays as it was when it could not be saved: opening the other order now
            // would replace the lines the cashier chose to keep.
            if (!stillAlive(self) || !kept) {
                co_return;
            }
        }
        break;
    }
    if (request.orderId) {
        co_await openOrder(*request.orderId);
    } else if (request.tableId) {
        const QString tableId = *request.tableId;
        // The outer optional is empty when the guarded read failed, the inner one when there is no
        // such table. Either way the cart is left as it is.
        const std::optional<std::optional<TableWithOrder>> read = co_await guard(
            &m_owner, [this, tableId] { return m_cafeTables.getTableWithOrder(tableId); }, cafeTitle());
        if (!stillAlive(self) || !read || !*read) {
            co_return;
        }
        // Drops a shown order but not an unsaved cart: lines kept with DraftAction::keep go on to
        // the table through openTable.
        if (m_sale.currentOrder.value()) {
            m_sale.reset();
        }
        co_await openTable(**read);
    } else if (request.orderType) {
        startOrderFromRequest(request);
    }
}

void PosCafeSession::startOrderFromRequest(const PosOpenRequest& request)
{
    m_sale.reset();
    m_sale.orderType = request.orderType.value_or(kDelivery);
    m_sale.setOrderTypeChosen(true);
    m_sale.customer = request.customer;
    DeliveryDetails details;
    if (request.customer) {
        details.customerName = request.customer->name;
        details.address = request.customer->address;
    }
    // The customer's phone wins unless it is missing or blank, in which case the request's phone
    // is used. A stored phone of two spaces trims to nothing, so it does not hide the number that
    // came with the request.
    const QString customerPhone
        = request.customer ? request.customer->phone.value_or(QString()).trimmed() : QString();
    details.phone = customerPhone.isEmpty() ? request.phone : request.customer->phone;
    m_sale.deliveryDetails = details;
    m_sale.pendingCall = request.call;
}

QCoro::Task<> PosCafeSession::openTable(TableWithOrder table)
{
    if (!m_sale.isCafeMode()) {
        co_return;
    }
    co_await guard(
        &m_owner, [this, table] { return openTableSteps(table); }, cafeTitle(), &m_sale.checkoutBusy);
}

QCoro::Task<> PosCafeSession::openTableSteps(TableWithOrder table)
{
    requireMakeSale();
    QPointer<QObject> self(&m_owner);
    // Lines of a loaded order already belong to that order; carrying them would store them a
    // second time on the table's order.
    const QList<CartLine> carried = m_sale.currentOrder.value() ? QList<CartLine>() : m_sale.cart.value();
    Order opened;
    if (!table.order) {
        opened = co_await m_orders.openTableOrder(currentActor(), table.table.id, carried);
    } else {
        // The table entry may be older than the stored order, so the order is read again and must
        // still be open before lines are added to it.
        const std::optional<Order> fresh = co_await m_orders.getOrder(table.order->id);
        if (!fresh || !fresh->isOpen()) {
            throw orderNotOpen();
        }
        opened = *fresh;
        if (!carried.isEmpty()) {
            opened = co_await m_orders.addItems(opened.id, carried, currentActor());
        }
    }
    if (!stillAlive(self)) {
        co_return;
    }
    // Reached only once the reads and writes have succeeded; a refusal throws earlier and leaves
    // the sale and its pending call unchanged.
    m_sale.pendingCall = std::nullopt;
    co_await loadOrderWithCustomer(opened);
}

// Replaces the cart's lines outright, so it also serves to show a stored order again after a
// write. The sale discount and the customer are not touched here; loadOrderWithCustomer sets
// those.
void PosCafeSession::loadOrder(const Order& order)
{
    m_sale.currentOrder = order;
    m_sale.orderType = order.orderType;
    m_sale.setOrderTypeChosen(true);
    m_sale.deliveryDetails = DeliveryDetails::fromOrder(order);
    QList<CartLine> lines;
    lines.reserve(order.items.size());
    for (const OrderItem& item : order.items) {
        lines.append(cartLineOf(item));
    }
    m_sale.cart = lines;
}

QCoro::Task<> PosCafeSession::loadOrderWithCustomer(Order order)
{
    m_sale.saleDiscount = 0;
    loadOrder(order);
    if (!order.customerId) {
        m_sale.customer = std::nullopt;
        co_return;
    }
    QPointer<QObject> self(&m_owner);
    const std::optional<Customer> found = co_await m_customers.getById(*order.customerId);
    // Another order may have been loaded during the read, and its customer must not be overwritten
    // with this one.
    if (stillAlive(self) && m_sale.currentOrder.value() && m_sale.currentOrder.value()->id == order.id) {
        m_sale.customer = found;
    }
}

// Takes the id by value, since a reference parameter could dangle once the coroutine has
// suspended.
QCoro::Task<> PosCafeSession::openOrder(QString orderId)
{
    if (!m_sale.isCafeMode()) {
        co_return;
    }
    co_await guard(
        &m_owner, [this, orderId] { return openOrderSteps(orderId); }, cafeTitle(), &m_sale.checkoutBusy);
}

QCoro::Task<> PosCafeSession::openOrderSteps(QString orderId)
{
    QPointer<QObject> self(&m_owner);
    const std::optional<Order> fresh = co_await m_orders.getOrder(orderId);
    if (!fresh || !fresh->isOpen()) {
        throw orderNotOpen();
    }
    if (!stillAlive(self)) {
        co_return;
    }
    m_sale.pendingCall = std::nullopt;
    co_await loadOrderWithCustomer(*fresh);
}

QCoro::Task<> PosCafeSession::refreshCurrentOrder()
{
    const std::optional<Order> shown = m_sale.currentOrder.value();
    if (!shown) {
        co_return;
    }
    QPointer<QObject> self(&m_owner);
    const std::optional<Order> fresh = co_await m_orders.getOrder(shown->id);
    // The cashier may have opened another order, or none, while this one was read.
    if (!stillAlive(self) || !m_sale.currentOrder.value() || m_sale.currentOrder.value()->id != shown->id) {
        co_return;
    }
    if (fresh && fresh->isOpen()) {
        loadOrder(*fresh);
        co_return;
    }
    // The order is missing or no longer open, so its lines must not stay in the cart. The message
    // uses the copy taken before the read, which outlives the reset.
    m_sale.reset();
    notifyInfo(cafeTitle(), withOrderNo(u"pos.cafe.orderClosedElsewhere"_s, *shown));
}

QCoro::Task<bool> PosCafeSession::applyOrderAction(std::function<QCoro::Task<Order>()> action)
{
    QPointer<QObject> self(&m_owner);
    const std::optional<Order> done = co_await guard(&m_owner, std::move(action), cafeTitle());
    if (!stillAlive(self)) {
        co_return false;
    }
    if (!done) {
        // The cart shows what is stored, not what the refused action would have made of it.
        co_await guard(
            &m_owner, [this] { return refreshCurrentOrder(); }, cafeTitle());
        co_return false;
    }
    // If the cashier has moved on to another order, the result is not loaded over it, but the
    // write did succeed and true is still returned.
    if (m_sale.currentOrder.value() && m_sale.currentOrder.value()->id == done->id) {
        loadOrder(*done);
    }
    co_return true;
}

QCoro::Task<> PosCafeSession::refreshTables()
{
    // Set before the read, so that a loadCafeSettings running meanwhile reloads the tables as
    // well.
    m_tablesPanelOpen = true;
    QPointer<QObject> self(&m_owner);
    const std::optional<QList<TableWithOrder>> read = co_await guard(
        &m_owner, [this] { return m_cafeTables.listTablesWithOrders(); }, cafeTitle());
    if (stillAlive(self) && read) {
        tables = *read;
    }
}

QCoro::Task<bool> PosCafeSession::editDeliveryDetails(bool requirePhone)
{
    if (!m_showDeliveryDetails) {
        qWarning() << "PosController.editDeliveryDetails: no details dialog to show";
        co_return false;
    }
    co_return co_await m_showDeliveryDetails(requirePhone);
}

QCoro::Task<> PosCafeSession::chooseTable(bool move)
{
    QPointer<QObject> self(&m_owner);
    // Clears the flag on every way out, including the early returns and an exception, so that
    // tables are not reloaded for a closed chooser. The check on self keeps it from writing to the
    // session after the owner has gone.
    const auto closed = qScopeGuard([this, self] {
        if (self) {
            m_tablesPanelOpen = false;
        }
    });
    co_await refreshTables();
    if (!stillAlive(self)) {
        co_return;
    }
    if (!m_showTableChooser) {
        qWarning() << "PosController.chooseTable: no table chooser to show";
        co_return;
    }
    co_await m_showTableChooser(move);
}

// Passes straight through outside café mode, with a loaded order, for takeaway, and for a delivery
// that has a phone. The other two cases ask the cashier and answer with the outcome.
QCoro::Task<bool> PosCafeSession::ensureOrderTarget()
{
    if (!m_sale.isCafeMode() || m_sale.currentOrder.value()) {
        co_return true;
    }
    if (m_sale.orderType.value() == kDineIn) {
        QPointer<QObject> self(&m_owner);
        co_await chooseTable();
        // The chooser reports no result, so success is read from the sale: closing it without a
        // pick leaves no current order and gives false.
        co_return stillAlive(self) && m_sale.currentOrder.value().has_value();
    }
    if (m_sale.orderType.value() == kDelivery && !m_sale.deliveryDetails.value().hasPhone()) {
        co_return co_await editDeliveryDetails(true);
    }
    co_return true;
}

QCoro::Task<> PosCafeSession::addToOrder(Product product, CartLine line)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        co_return;
    }
    const QList<CartLine> lines = m_sale.cart.value();
    // Worked out before the write, because applyOrderAction reloads the cart and the product would
    // then always be found in it. A second line of the same expired product therefore gives no
    // further warning.
    const bool firstOfProduct = std::none_of(lines.cbegin(), lines.cend(),
        [&line](const CartLine& shown) { return shown.productId == line.productId; });
    QPointer<QObject> self(&m_owner);
    const bool added = co_await applyOrderAction(
        [this, orderId = order->id, line] { return m_orders.addItems(orderId, {line}, currentActor()); });
    if (stillAlive(self) && added && firstOfProduct && product.isExpiredOn(Clock::current().now())) {
        PosCart::warnIfExpired(product);
    }
}

} // namespace zavod
