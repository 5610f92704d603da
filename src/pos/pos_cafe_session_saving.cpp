// The till's café orders saved from the cart, their bills, the call an order came from, and the
// checkout that closes the order with the sale.
#include "cafe/order_receipt.h"
#include "core/actor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/translations.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"
#include "printing/printer_service.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

using namespace till_cafe;

namespace {

QString printTitle()
{
    return trKey(u"pos.notify.printTitle"_s);
}

// Rethrowing is the way to learn the type behind an exception_ptr. The last handler covers thrown
// values that are not exceptions, so the caller gets a text in every case.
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

// Settles what a new order still lacks before saving. A dine-in cart goes to the table chooser and
// this call ends there; a delivery without a phone must get one, or nothing is saved. A loaded
// order skips both questions.
QCoro::Task<> PosCafeSession::saveOrder(bool print)
{
    QPointer<QObject> self(&m_owner);
    if (!m_sale.currentOrder.value()) {
        if (m_sale.orderType.value() == kDineIn) {
            co_await chooseTable();
            co_return;
        }
        if (m_sale.orderType.value() == kDelivery && !m_sale.deliveryDetails.value().hasPhone()) {
            const bool saved = co_await editDeliveryDetails(true);
            if (!stillAlive(self) || !saved) {
                co_return;
            }
        }
    }
    co_await saveCartToOrder(print);
}

// Returns the order that was kept or created. No value means café mode is off, the cart is empty
// or the guarded creation failed.
QCoro::Task<std::optional<Order>> PosCafeSession::saveCartToOrder(bool print)
{
    if (!m_sale.isCafeMode()) {
        co_return std::nullopt;
    }
    QPointer<QObject> self(&m_owner);
    // A loaded order has nothing left to write, since edits to its lines go to the order as they
    // are made. Saving it just prints if asked and clears the till for the next customer.
    if (const std::optional<Order> kept = m_sale.currentOrder.value()) {
        if (print) {
            co_await printBill();
            if (!stillAlive(self)) {
                co_return kept;
            }
        }
        m_sale.reset();
        notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.orderKept"_s, *kept));
        co_return kept;
    }
    if (m_sale.cart.value().isEmpty()) {
        notifyInfo(cafeTitle(), trKey(u"pos.msg.cartEmpty"_s));
        co_return std::nullopt;
    }
    co_return co_await guard(
        &m_owner, [this, print] { return createOrderFromCart(print); }, cafeTitle(), &m_sale.checkoutBusy);
}

// Storing the order is the step that counts; linking the call and printing come after it and
// handle their own failures. Neither can make a stored order look unsaved and tempt the cashier to
// save it twice.
QCoro::Task<Order> PosCafeSession::createOrderFromCart(bool print)
{
    requireMakeSale();
    // The draft built here carries no table, so a dine-in cart has to go through the table
    // chooser.
    if (m_sale.orderType.value() == kDineIn) {
        throw ValidationException(trKey(u"pos.cafe.chooseTableFirst"_s));
    }
    const std::optional<Customer> buyer = m_sale.customer.value();
    // Customer and call are read before the write, so the draft and the later link concern the
    // same call even if the till changes meanwhile.
    const std::optional<IncomingCall> call = m_sale.pendingCall.value();
    const OrderDraft draft = OrderDraft::fromPos(m_sale.orderType.value(),
        buyer ? std::optional(buyer->id) : std::nullopt, m_sale.deliveryDetails.value(), call.has_value());
    QPointer<QObject> self(&m_owner);
    const Order created = co_await m_orders.createOrder(currentActor(), draft, m_sale.cart.value());
    // The order is already stored, so it is returned even though the till is gone.
    if (!stillAlive(self)) {
        co_return created;
    }
    // Must come before the reset, because linkCallToOrder reads the customer from the sale.
    if (call) {
        co_await linkCallToOrder(*call, created.id);
    }
    if (print && stillAlive(self)) {
        co_await printNewOrder(created);
    }
    if (stillAlive(self)) {
        m_sale.reset();
        notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.orderSaved"_s, created));
    }
    co_return created;
}

// Saves the cart without opening a dialog. It gives nothing when the cart is empty or an order is
// already loaded.
QCoro::Task<std::optional<Order>> PosCafeSession::keepCartAsOrder()
{
    if (m_sale.cart.value().isEmpty() || m_sale.currentOrder.value()) {
        co_return std::nullopt;
    }
    const QString type = m_sale.orderType.value();
    // A table or a phone would need a question, so such a cart is kept as takeaway: dine-in always
    // changes, delivery only when it has no phone.
    if (type == kDineIn || (type == kDelivery && !m_sale.deliveryDetails.value().hasPhone())) {
        m_sale.orderType = kTakeaway;
    }
    co_return co_await saveCartToOrder(false);
}

QCoro::Task<> PosCafeSession::printBill()
{
    const std::optional<Order> shown = m_sale.currentOrder.value();
    if (!shown) {
        co_return;
    }
    co_await guard(
        &m_owner, [this, order = *shown] { return printBillSteps(order); }, printTitle(),
        &m_sale.checkoutBusy);
}

// Prints from the stored order, not from the copy on screen, which may be out of date.
QCoro::Task<> PosCafeSession::printBillSteps(Order shown)
{
    QPointer<QObject> self(&m_owner);
    const std::optional<Order> fresh = co_await m_orders.getOrder(shown.id);
    // The order may have been closed or removed since the cart loaded it.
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
    // Marked only after printReceipt has finished, so a print that throws leaves the order
    // unmarked.
    const Order billed = co_await m_orders.markBillPrinted(fresh->id, currentActor());
    if (!stillAlive(self)) {
        co_return;
    }
    // Checkout sends the revision of the loaded order, so the cart takes over the copy returned by
    // this write if it still shows that order.
    if (m_sale.currentOrder.value() && m_sale.currentOrder.value()->id == billed.id) {
        loadOrder(billed);
    }
    notifySuccess(cafeTitle(), withOrderNo(u"pos.cafe.billPrinted"_s, billed));
}

// Reports a failed print as a notification and never throws it on, because the order it prints is
// already stored.
QCoro::Task<> PosCafeSession::printNewOrder(Order order)
{
    std::exception_ptr failure;
    try {
        std::optional<Order> printable = order;
        // An order handed over without its lines is read again, otherwise the slip would have
        // nothing to list.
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

// The call log is secondary: a failure here is only written to the log, and the order or sale goes
// on.
QCoro::Task<> PosCafeSession::linkCallToOrder(IncomingCall call, QString orderId)
{
    const std::optional<Customer> chosen = m_sale.customer.value();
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

// Throws when the cart has nowhere to go: no loaded order, and either dine-in or a delivery
// without a phone. Takeaway passes, and so does a loaded order of any type.
void PosCafeSession::refuseCafeCartWithoutTarget() const
{
    if (m_sale.currentOrder.value()) {
        return;
    }
    if (m_sale.orderType.value() == kDineIn) {
        throw ValidationException(trKey(u"pos.cafe.chooseTableFirst"_s));
    }
    if (m_sale.orderType.value() == kDelivery && !m_sale.deliveryDetails.value().hasPhone()) {
        throw ValidationException(trKey(u"pos.cafe.deliveryNeedsPhone"_s));
    }
}

// Closes a loaded order, or creates one from the cart in the same checkout call. The target holds
// either an id with a revision or a draft with lines, not both.
QCoro::Task<OrderCheckout> PosCafeSession::saveCafeSale(
    Sale sale, QList<SaleItem> items, QList<SalePayment> payments)
{
    CheckoutTarget target;
    if (const std::optional<Order> order = m_sale.currentOrder.value()) {
        target.orderId = order->id;
        // The revision the cashier was looking at goes along, so checkout can tell that the stored
        // order has changed since.
        target.expectedRevision = order->revision;
    } else {
        const std::optional<Customer> buyer = m_sale.customer.value();
        target.draft
            = OrderDraft::fromPos(m_sale.orderType.value(), buyer ? std::optional(buyer->id) : std::nullopt,
                m_sale.deliveryDetails.value(), m_sale.pendingCall.value().has_value());
        target.lines = m_sale.cart.value();
    }
    QPointer<QObject> self(&m_owner);
    std::optional<OrderCheckout> done;
    std::exception_ptr changed;
    try {
        done = co_await m_orders.checkout(currentActor(), target, payments, sale, items);
    } catch (const OrderChangedException&) {
        // The exception is only stored here because C++ does not allow co_await inside a catch
        // handler, and the refresh has to be awaited.
        changed = std::current_exception();
    }
    if (changed) {
        // The cashier checks the stored order before paying again.
        if (stillAlive(self)) {
            co_await refreshCurrentOrder();
        }
        // Thrown on after the refresh, so the caller still sees that no sale was made.
        std::rethrow_exception(changed);
    }
    if (stillAlive(self)) {
        if (const std::optional<IncomingCall> call = m_sale.pendingCall.value()) {
            co_await linkCallToOrder(*call, done->order.id);
        }
    }
    // Set whenever this point is reached: a changed order was rethrown above, and other exceptions
    // leave the function directly.
    co_return *std::move(done);
}

} // namespace zavod
