// The café road of the till: the cart as a café order (tables, saved orders, hand-offs from the
// café screens, bills) and the checkout that closes the order with the sale.
#include "cafe/order_receipt.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_controller.h"
#include "printing/printer_service.h"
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

QString printTitle()
{
    return trKey(u"pos.notify.printTitle"_s);
}

QString withOrderNo(const QString& key, const Order& order)
{
    return trKey(key, {{u"no"_s, shortOrderNumber(order.orderNo)}});
}

// Throws unless the signed-in user may sell. With no session service at all it refuses as well, so
// a missing session counts as a missing permission. The steps that store something call it first,
// before they read or write anything.
void requireMakeSale()
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::makeSale));
    }
    session->requirePermission(Permission::makeSale);
}

ValidationException orderNotOpen()
{
    return ValidationException(trKey(u"pos.cafe.orderNotOpen"_s));
}

// Turns a stored order item back into a cart line, taking prices and discount from the item and
// not from the catalogue, so an order reopens at the amounts it was saved with.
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
    // Ties the line to its stored item; a cart built from an order has this id on each line.
    line.orderItemId = item.id;
    return line;
}

// Gives a text for the log by rethrowing the stored exception to recover its type. The pointer
// must not be null, since rethrowing a null one is undefined; `linkCallToOrder` checks that first.
QString describeFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace

// Loads the waiters, then the open orders, the shown order and, if needed, the tables. Nothing is
// caught here: a failing read goes to the caller, and the properties written before it keep their
// new values. After each wait the controller may be gone, so members are touched only once
// `stillAlive` has confirmed it.
QCoro::Task<> PosController::loadCafeSettings()
{
    if (!isCafeMode()) {
        openOrders = QList<Order>();
        waiters = QList<Waiter>();
        co_return;
    }
    QPointer<PosController> self(this);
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
    // Can empty the sale: an order that was closed in the meantime is dropped from the cart here.
    co_await refreshCurrentOrder();
    if (!stillAlive(self) || !m_tablesPanelOpen) {
        co_return;
    }
    const QList<TableWithOrder> live = co_await m_cafeTables.listTablesWithOrders();
    // The chooser may have closed during the read, so the flag is tested again before the list is
    // replaced.
    if (stillAlive(self) && m_tablesPanelOpen) {
        tables = live;
    }
}

// Settles the present cart first, then follows just one target, in the order saved order, table,
// new order type. A request with both an order id and a table id opens the order; one with none of
// the three ends after the draft action.
QCoro::Task<> PosController::applyCafeRequest(PosOpenRequest request)
{
    QPointer<PosController> self(this);
    switch (request.draftAction) {
    case DraftAction::keep:
        break;
    case DraftAction::discard:
        // Only a cart without an order is a draft to throw away. The lines of a loaded order are
        // stored, and the step that opens the next target replaces them.
        if (!currentOrder.value()) {
            resetSale();
        }
        break;
    case DraftAction::save:
        // `keepCartAsOrder` also returns none for an empty cart or a loaded order. Without this
        // test the check below would take that for a failed save and never open the requested
        // target.
        if (!cart.value().isEmpty() && !currentOrder.value()) {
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
        // Two levels of optional: the outer one is empty when the read failed, the inner one when
        // there is no such table. Either way the sale stays as it is.
        const std::optional<std::optional<TableWithOrder>> read = co_await guard(
            this, [this, tableId] { return m_cafeTables.getTableWithOrder(tableId); }, cafeTitle());
        if (!stillAlive(self) || !read || !*read) {
            co_return;
        }
        // A loaded order is cleared away, since its lines belong to that order. A cart without one
        // is kept, because `openTable` carries its lines to the table.
        if (currentOrder.value()) {
            resetSale();
        }
        co_await openTable(**read);
    } else if (request.orderType) {
        startOrderFromRequest(request);
    }
}

void PosController::startOrderFromRequest(const PosOpenRequest& request)
{
    // Must come first: the reset clears the customer, the order type and the delivery details that
    // the lines below fill in.
    resetSale();
    orderType = request.orderType.value_or(kDelivery);
    m_orderTypeChosen = true;
    customer = request.customer;
    DeliveryDetails details;
    if (request.customer) {
        details.customerName = request.customer->name;
        details.address = request.customer->address;
    }
    const QString customerPhone
        = request.customer ? request.customer->phone.value_or(QString()).trimmed() : QString();
    // The customer's own phone wins unless it is blank after trimming. A customer phone of "  "
    // with a request phone of "555" gives "555"; a customer phone of " 555 " is used untrimmed, as
    // trimming serves the test only. The second branch can read `request.customer` because the
    // trimmed text is empty without a customer.
    details.phone = customerPhone.isEmpty() ? request.phone : request.customer->phone;
    deliveryDetails = details;
    pendingCall = request.call;
}

QCoro::Task<> PosController::openTable(TableWithOrder table)
{
    if (!isCafeMode()) {
        co_return;
    }
    co_await guard(
        this, [this, table] { return openTableSteps(table); }, cafeTitle(), &checkoutBusy);
}

// Opens the table's order with the unsaved lines added. Two loose lines on a free table start a
// new order with both; on a taken table they are appended to its order; with an order already
// loaded nothing is carried, as those lines are stored under it. The sale on screen changes only
// at the end, so a refusal leaves the cart as it was.
QCoro::Task<> PosController::openTableSteps(TableWithOrder table)
{
    requireMakeSale();
    QPointer<PosController> self(this);
    const QList<CartLine> carried = currentOrder.value() ? QList<CartLine>() : cart.value();
    Order opened;
    if (!table.order) {
        opened = co_await m_orders.openTableOrder(currentActor(), table.table.id, carried);
    } else {
        // The table passed in may be out of date, so its order is read again and must still be
        // open before lines go into it.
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
    pendingCall = std::nullopt;
    co_await loadOrderWithCustomer(opened);
}

// Replaces the cart with the stored items; lines that exist only on screen are lost. The customer
// and the sale discount are left alone, so a refresh of the same order keeps them;
// `loadOrderWithCustomer` sets both when another order is opened.
void PosController::loadOrder(const Order& order)
{
    currentOrder = order;
    orderType = order.orderType;
    m_orderTypeChosen = true;
    deliveryDetails = DeliveryDetails::fromOrder(order);
    QList<CartLine> lines;
    lines.reserve(order.items.size());
    for (const OrderItem& item : order.items) {
        lines.append(cartLineOf(item));
    }
    cart = lines;
}

QCoro::Task<> PosController::loadOrderWithCustomer(Order order)
{
    saleDiscount = 0;
    loadOrder(order);
    if (!order.customerId) {
        customer = std::nullopt;
        co_return;
    }
    QPointer<PosController> self(this);
    const std::optional<Customer> found = co_await m_customers.getById(*order.customerId);
    // Another order may have been opened while the customer was read; its customer must not be
    // overwritten with this one.
    if (stillAlive(self) && currentOrder.value() && currentOrder.value()->id == order.id) {
        customer = found;
    }
}

QCoro::Task<> PosController::openOrder(QString orderId)
{
    if (!isCafeMode()) {
        co_return;
    }
    co_await guard(
        this, [this, orderId] { return openOrderSteps(orderId); }, cafeTitle(), &checkoutBusy);
}

QCoro::Task<> PosController::openOrderSteps(QString orderId)
{
    QPointer<PosController> self(this);
    const std::optional<Order> fresh = co_await m_orders.getOrder(orderId);
    // Refused before the sale is touched, so a missing or closed order leaves the present cart on
    // screen.
    if (!fresh || !fresh->isOpen()) {
        throw orderNotOpen();
    }
    if (!stillAlive(self)) {
        co_return;
    }
    pendingCall = std::nullopt;
    co_await loadOrderWithCustomer(*fresh);
}

QCoro::Task<> PosController::saveOrder(bool print)
{
    QPointer<PosController> self(this);
    if (!currentOrder.value()) {
        if (orderType.value() == kDineIn) {
            // The table pick stores the lines through `openTable`, so `saveCartToOrder` is not
            // needed on this path.
            co_await chooseTable();
            co_return;
        }
        if (orderType.value() == kDelivery && !deliveryDetails.value().hasPhone()) {
            const bool saved = co_await editDeliveryDetails(true);
            if (!stillAlive(self) || !saved) {
                co_return;
            }
        }
    }
    co_await saveCartToOrder(print);
}

// Returns the order that holds the cart, or none when nothing was stored. For a loaded order there
// is nothing to create: the till is cleared and the order stays open.
QCoro::Task<std::optional<Order>> PosController::saveCartToOrder(bool print)
{
    if (!isCafeMode()) {
        co_return std::nullopt;
    }
    QPointer<PosController> self(this);
    if (const std::optional<Order> kept = currentOrder.value()) {
        if (print) {
            // Before the reset, because `printBill` takes the order from `currentOrder`.
            co_await printBill();
            if (!stillAlive(self)) {
                co_return kept;
            }
        }
        resetSale();
        notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.orderKept"_s, *kept));
        co_return kept;
    }
    if (cart.value().isEmpty()) {
        notifyInfo(cafeTitle(), trKey(u"pos.msg.cartEmpty"_s));
        co_return std::nullopt;
    }
    co_return co_await guard(
        this, [this, print] { return createOrderFromCart(print); }, cafeTitle(), &checkoutBusy);
}

QCoro::Task<Order> PosController::createOrderFromCart(bool print)
{
    requireMakeSale();
    // A dine-in order needs a table, which a draft does not carry; such orders are opened in
    // `openTableSteps`.
    if (orderType.value() == kDineIn) {
        throw ValidationException(trKey(u"pos.cafe.chooseTableFirst"_s));
    }
    // Customer and call are copied before the first wait, so the draft and the later link use the
    // values from the moment of saving.
    const std::optional<Customer> buyer = customer.value();
    const std::optional<IncomingCall> call = pendingCall.value();
    const OrderDraft draft = OrderDraft::fromPos(orderType.value(),
        buyer ? std::optional(buyer->id) : std::nullopt, deliveryDetails.value(), call.has_value());
    QPointer<PosController> self(this);
    const Order created = co_await m_orders.createOrder(currentActor(), draft, cart.value());
    if (!stillAlive(self)) {
        co_return created;
    }
    if (call) {
        // Has to run before `resetSale`: it reads the customer from the sale. Neither this step
        // nor the printing can undo the order, as both handle their own failures.
        co_await linkCallToOrder(*call, created.id);
    }
    if (print && stillAlive(self)) {
        co_await printNewOrder(created);
    }
    if (stillAlive(self)) {
        resetSale();
        notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.orderSaved"_s, created));
    }
    co_return created;
}

// Saves the cart without asking the cashier anything. A dine-in cart has no table yet and a
// delivery may lack a phone, so both become takeaway; a delivery with a phone stays a delivery.
QCoro::Task<std::optional<Order>> PosController::keepCartAsOrder()
{
    if (cart.value().isEmpty() || currentOrder.value()) {
        co_return std::nullopt;
    }
    const QString type = orderType.value();
    if (type == kDineIn || (type == kDelivery && !deliveryDetails.value().hasPhone())) {
        orderType = kTakeaway;
    }
    co_return co_await saveCartToOrder(false);
}

QCoro::Task<> PosController::printBill()
{
    const std::optional<Order> shown = currentOrder.value();
    if (!shown) {
        co_return;
    }
    co_await guard(
        this, [this, order = *shown] { return printBillSteps(order); }, printTitle(), &checkoutBusy);
}

// Prints the stored order, read again here, rather than the lines on screen.
QCoro::Task<> PosController::printBillSteps(Order shown)
{
    QPointer<PosController> self(this);
    const std::optional<Order> fresh = co_await m_orders.getOrder(shown.id);
    if (!fresh || !fresh->isOpen()) {
        throw orderNotOpen();
    }
    if (fresh->items.isEmpty()) {
        throw ValidationException(trKey(u"pos.cafe.billEmpty"_s));
    }
    PrinterService* printer = findPrinterService();
    if (!printer) {
        throw ValidationException(trKey(u"pos.msg.couldNotPrint"_s));
    }
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    co_await printer->printReceipt(billReceiptForOrder(*fresh, settings));
    // Only after printing has completed, so a failed print does not mark the bill as printed.
    const Order billed = co_await m_orders.markBillPrinted(fresh->id, currentActor());
    if (!stillAlive(self)) {
        co_return;
    }
    // The updated order is loaded if it is still the one shown, which also gives `saveCafeSale`
    // its current revision.
    if (currentOrder.value() && currentOrder.value()->id == billed.id) {
        loadOrder(billed);
    }
    notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.billPrinted"_s, billed));
}

// Reports a failure and does not pass it on: the order is already stored, and
// `createOrderFromCart` still has to clear the till. With no printer service it prints nothing and
// stays silent.
QCoro::Task<> PosController::printNewOrder(Order order)
{
    std::exception_ptr failure;
    try {
        std::optional<Order> printable = order;
        if (order.items.isEmpty()) {
            printable = co_await m_orders.getOrder(order.id);
        }
        PrinterService* printer = findPrinterService();
        if (printable && printer) {
            const QHash<QString, QString> settings = co_await m_settings.getAll();
            co_await printer->printReceipt(billReceiptForOrder(*printable, settings));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        notifyError(printTitle(), error.message());
    } catch (...) {
        notifyError(printTitle(), trKey(u"pos.msg.couldNotPrint"_s));
    }
}

// Marks the call as handled with the order and the customer now in the sale. A failure goes to the
// log only, because the order or sale it follows is already stored.
QCoro::Task<> PosController::linkCallToOrder(IncomingCall call, QString orderId)
{
    const std::optional<Customer> chosen = customer.value();
    std::exception_ptr failure;
    try {
        co_await m_callLogs.markHandled(
            call.id, chosen ? std::optional(chosen->id) : std::nullopt, std::move(orderId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qWarning().noquote() << u"Call log update failed: "_s + describeFailure(failure);
    }
}

// Brings the cart in line with the stored order. An order that is closed or no longer found
// empties the sale and tells the cashier. A failing read is thrown to the caller.
QCoro::Task<> PosController::refreshCurrentOrder()
{
    const std::optional<Order> shown = currentOrder.value();
    if (!shown) {
        co_return;
    }
    QPointer<PosController> self(this);
    const std::optional<Order> fresh = co_await m_orders.getOrder(shown->id);
    // The cashier may have opened another order, or none, while this one was read.
    if (!stillAlive(self) || !currentOrder.value() || currentOrder.value()->id != shown->id) {
        co_return;
    }
    if (fresh && fresh->isOpen()) {
        loadOrder(*fresh);
        co_return;
    }
    resetSale();
    notifyInfo(cafeTitle(), withOrderNo(u"pos.cafe.orderClosedElsewhere"_s, *shown));
}

// Runs a change on the stored order and shows its result; true only when the change went through.
QCoro::Task<bool> PosController::applyOrderAction(std::function<QCoro::Task<Order>()> action)
{
    QPointer<PosController> self(this);
    const std::optional<Order> done = co_await guard(this, std::move(action), cafeTitle());
    if (!stillAlive(self)) {
        co_return false;
    }
    if (!done) {
        // The cart shows what is stored, not what the refused action would have made of it.
        co_await guard(
            this, [this] { return refreshCurrentOrder(); }, cafeTitle());
        co_return false;
    }
    // The cashier may have moved to another order meanwhile; the change is stored all the same,
    // but the cart is not replaced.
    if (currentOrder.value() && currentOrder.value()->id == done->id) {
        loadOrder(*done);
    }
    co_return true;
}

QCoro::Task<> PosController::refreshTables()
{
    // Set before the read, so that change events also reload the tables from now on; `chooseTable`
    // clears it. A failed read keeps the previous list.
    m_tablesPanelOpen = true;
    QPointer<PosController> self(this);
    const std::optional<QList<TableWithOrder>> read = co_await guard(
        this, [this] { return m_cafeTables.listTablesWithOrders(); }, cafeTitle());
    if (stillAlive(self) && read) {
        tables = *read;
    }
}

QCoro::Task<bool> PosController::editDeliveryDetails(bool requirePhone)
{
    if (!m_showDeliveryDetails) {
        qWarning() << "PosController.editDeliveryDetails: no details dialog to show";
        co_return false;
    }
    co_return co_await m_showDeliveryDetails(*this, requirePhone);
}

QCoro::Task<> PosController::chooseTable(bool move)
{
    QPointer<PosController> self(this);
    // Clears the flag on every way out, exceptions included. It holds a guarded pointer because
    // the controller may be destroyed before this coroutine ends.
    const auto closed = qScopeGuard([self] {
        if (self) {
            self->m_tablesPanelOpen = false;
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
    co_await m_showTableChooser(*this, move);
}

// Asks for whatever the cart lacks to become an order: a table for dine-in, a phone for delivery.
// `refuseCafeCartWithoutTarget` tests the same conditions but throws instead of asking.
QCoro::Task<bool> PosController::ensureOrderTarget()
{
    if (!isCafeMode() || currentOrder.value()) {
        co_return true;
    }
    if (orderType.value() == kDineIn) {
        QPointer<PosController> self(this);
        co_await chooseTable();
        // The chooser returns no result, so a loaded order is the sign that a table was picked.
        co_return stillAlive(self) && currentOrder.value().has_value();
    }
    if (orderType.value() == kDelivery && !deliveryDetails.value().hasPhone()) {
        co_return co_await editDeliveryDetails(true);
    }
    co_return true;
}

QCoro::Task<> PosController::addToOrder(Product product, CartLine line)
{
    const std::optional<Order> order = currentOrder.value();
    if (!order) {
        co_return;
    }
    const QList<CartLine> lines = cart.value();
    // Worked out before the add, because `applyOrderAction` reloads the cart with the new line in
    // it. The comparison is by product, so a second variant of a product brings no second expiry
    // warning.
    const bool firstOfProduct = std::none_of(lines.cbegin(), lines.cend(),
        [&line](const CartLine& shown) { return shown.productId == line.productId; });
    QPointer<PosController> self(this);
    const bool added = co_await applyOrderAction(
        [this, orderId = order->id, line] { return m_orders.addItems(orderId, {line}, currentActor()); });
    if (stillAlive(self) && added && firstOfProduct && product.isExpiredOn(Clock::current().now())) {
        warnIfExpired(product);
    }
}

void PosController::refuseCafeCartWithoutTarget() const
{
    if (currentOrder.value()) {
        return;
    }
    if (orderType.value() == kDineIn) {
        throw ValidationException(trKey(u"pos.cafe.chooseTableFirst"_s));
    }
    if (orderType.value() == kDelivery && !deliveryDetails.value().hasPhone()) {
        throw ValidationException(trKey(u"pos.cafe.deliveryNeedsPhone"_s));
    }
}

// Closes the order and records the sale in one checkout call. A loaded order goes by its id;
// otherwise the draft and the cart's lines are sent for an order to be made from them.
QCoro::Task<OrderCheckout> PosController::saveCafeSale(
    Sale sale, QList<SaleItem> items, QList<SalePayment> payments)
{
    CheckoutTarget target;
    if (const std::optional<Order> order = currentOrder.value()) {
        target.orderId = order->id;
        // The revision the cashier saw. If the stored order has changed since, the checkout is
        // refused with `OrderChangedException`.
        target.expectedRevision = order->revision;
    } else {
        const std::optional<Customer> buyer = customer.value();
        target.draft = OrderDraft::fromPos(orderType.value(), buyer ? std::optional(buyer->id) : std::nullopt,
            deliveryDetails.value(), pendingCall.value().has_value());
        target.lines = cart.value();
    }
    QPointer<PosController> self(this);
    std::optional<OrderCheckout> done;
    // C++ does not allow `co_await` inside a catch handler, so the exception is kept, the order
    // refreshed after the block, and the exception rethrown to stop the payment. Other exceptions
    // pass straight through.
    std::exception_ptr changed;
    try {
        done = co_await m_orders.checkout(currentActor(), target, payments, sale, items);
    } catch (const OrderChangedException&) {
        changed = std::current_exception();
    }
    if (changed) {
        // The cashier checks the stored order before paying again.
        if (stillAlive(self)) {
            co_await refreshCurrentOrder();
        }
        std::rethrow_exception(changed);
    }
    if (stillAlive(self)) {
        if (const std::optional<IncomingCall> call = pendingCall.value()) {
            co_await linkCallToOrder(*call, done->order.id);
        }
    }
    // Has a value here, since every failed checkout has left by an exception.
    co_return *std::move(done);
}

} // namespace zavod
