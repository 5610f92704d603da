// The till's edits of a saved café order: the details and the customer carried into it, and the
// line controls and the line editor writing to its lines one change after another.
#include "core/actor.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "pos/cart_edits.h"
#include "pos/pos_cafe_names.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

using namespace till_cafe;

namespace {

// A change filled through this sets the field even when the detail is missing, with an empty
// string instead of leaving it unset.
QString textOrEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

} // namespace

// Edits are appended in tap order and a single runner works through them; while it is active, a
// new edit only joins the queue.
void PosCafeSession::queueOrderEdit(OrderEdit edit)
{
    m_orderEdits.append(std::move(edit));
    if (m_orderEditsRunning) {
        return;
    }
    // The flag goes up before the call because a QCoro task starts running at once. Set
    // afterwards, it could overwrite the runner's own reset and block every later edit.
    m_orderEditsRunning = true;
    runDetached(u"PosController.orderEdits"_s, runOrderEdits());
}

QCoro::Task<> PosCafeSession::runOrderEdits()
{
    QPointer<QObject> self(&m_owner);
    // Runs on a normal end and on an exception alike. A throwing edit therefore drops those still
    // waiting, which were meant to follow it, and lets the next tap start a new runner. With the
    // owner gone the members are gone too, so nothing is touched.
    const auto ended = qScopeGuard([this, self] {
        if (self) {
            m_orderEdits.clear();
            m_orderEditsRunning = false;
        }
    });
    // Each edit starts only when the one before has been loaded into the cart, so a tap made
    // while the database was busy counts from the quantity the previous tap wrote.
    while (stillAlive(self) && !m_orderEdits.isEmpty()) {
        // The edit is moved out of the list and kept in a local until it finishes. A lambda
        // coroutine reads its captures from the closure object, and a tap during the await may
        // reallocate the list.
        const OrderEdit next = m_orderEdits.takeFirst();
        co_await next();
    }
}

// True means the line belongs to the loaded order and the step is queued. False tells the caller,
// such as PosCart, that the line is not an order line or the index is outside the cart.
bool PosCafeSession::queueOrderLineStep(qsizetype index, OrderLineStep step)
{
    const QList<CartLine>& lines = m_sale.cart.value();
    if (index < 0 || index >= lines.size()) {
        return false;
    }
    // The index is turned into an item id at the tap, since earlier edits may shift the lines
    // before this one runs. The dereference below relies on an id being given only while an order
    // is loaded.
    const std::optional<QString> itemId = m_sale.orderItemIdOf(lines.at(index));
    if (!itemId) {
        return false;
    }
    queueOrderEdit([this, orderId = m_sale.currentOrder.value()->id, itemId = *itemId, step] {
        return stepOrderLine(orderId, itemId, step);
    });
    return true;
}

QCoro::Task<> PosCafeSession::stepOrderLine(QString orderId, QString itemId, OrderLineStep step)
{
    const std::optional<Order> shown = m_sale.currentOrder.value();
    // Another order may have been loaded while the step waited; the tap was not meant for it, so
    // it is dropped.
    if (!shown || shown->id != orderId) {
        co_return;
    }
    const QList<CartLine> lines = m_sale.cart.value();
    const auto line = std::find_if(lines.cbegin(), lines.cend(),
        [&itemId](const CartLine& candidate) { return candidate.orderItemId == itemId; });
    if (line == lines.cend()) {
        // Removed meanwhile, by an earlier tap or on another device.
        co_return;
    }
    // The quantity is read now, not at the tap. Two minus taps on a quantity of 2 write 1 first,
    // then reach 0 and remove the line. A quantity of 0.5 goes to -0.5 and is removed as well.
    const double qty = step == OrderLineStep::plus ? line->qty + 1 : line->qty - 1;
    if (step == OrderLineStep::remove || qty <= 0) {
        co_await applyOrderAction(
            [this, orderId, itemId] { return m_orders.removeItem(orderId, itemId, currentActor()); });
        co_return;
    }
    co_await applyOrderAction([this, orderId, itemId, qty] {
        return m_orders.updateItem(orderId, itemId, currentActor(), OrderItemChange{.qty = qty});
    });
}

// Unlike a step, this writes the values from the editor as they are, without counting from what
// the line holds when its turn comes. The return value means the same as in queueOrderLineStep.
bool PosCafeSession::queueOrderLineEdit(
    int index, qint64 discount, const std::optional<QString>& notes, qint64 unitPrice, double qty)
{
    const QList<CartLine>& lines = m_sale.cart.value();
    if (index < 0 || index >= lines.size()) {
        return false;
    }
    const CartLine& line = lines.at(index);
    const std::optional<QString> itemId = m_sale.orderItemIdOf(line);
    if (!itemId) {
        return false;
    }
    // Checked before queuing, so a broken rule throws straight to the caller and nothing enters
    // the queue.
    cart::validateLineEdit(line, discount, unitPrice, qty);
    OrderItemChange change;
    change.qty = qty;
    change.unitPrice = unitPrice;
    change.discountAmount = discount;
    // A note of spaces becomes an empty string but is still set; an absent note leaves the field
    // out of the change.
    if (notes) {
        change.notes = notes->trimmed();
    }
    queueOrderEdit(
        [this, orderId = m_sale.currentOrder.value()->id, itemId = *itemId, change]() -> QCoro::Task<> {
            co_await applyOrderAction([this, orderId, itemId, change] {
                return m_orders.updateItem(orderId, itemId, currentActor(), change);
            });
        });
    return true;
}

// Passes a newly chosen or removed customer on: to the queued edits when an order is loaded,
// otherwise to the sale's own delivery details. Outside café mode it does nothing.
void PosCafeSession::carryCustomerIntoOrder(const std::optional<Customer>& chosen)
{
    if (!m_sale.isCafeMode()) {
        return;
    }
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!chosen) {
        // The order forgets its customer; the details typed for it stay.
        if (order) {
            queueOrderEdit([this, orderId = order->id]() -> QCoro::Task<> {
                co_await applyOrderAction([this, orderId] {
                    return m_orders.updateDetails(
                        orderId, currentActor(), OrderDetailsChange{.clearCustomer = true});
                });
            });
        }
        return;
    }
    const DeliveryDetails merged
        = DeliveryDetails::withCustomerDefaults(m_sale.deliveryDetails.value(), *chosen);
    if (!order) {
        m_sale.deliveryDetails = merged;
        return;
    }
    OrderDetailsChange change;
    change.customerId = chosen->id;
    // A table order takes only the customer's id; the contact fields are sent for takeaway and
    // delivery.
    if (!order->isDineIn()) {
        change.customerName = textOrEmpty(merged.customerName);
        change.customerPhone = textOrEmpty(merged.phone);
        change.deliveryAddress = textOrEmpty(merged.address);
    }
    queueOrderEdit([this, orderId = order->id, change]() -> QCoro::Task<> {
        co_await applyOrderAction(
            [this, orderId, change] { return m_orders.updateDetails(orderId, currentActor(), change); });
    });
}

// A failure inside the guarded steps leaves no value, which is reported as false, the same as when
// the till went away.
QCoro::Task<bool> PosCafeSession::saveDeliveryDetails(
    DeliveryDetails details, bool createCustomer, bool updateAddress)
{
    const std::optional<bool> saved = co_await guard(
        &m_owner,
        [this, details, createCustomer, updateAddress] {
            return saveDeliveryDetailsSteps(details, createCustomer, updateAddress);
        },
        cafeTitle(), &m_sale.checkoutBusy);
    co_return saved.value_or(false);
}

// The customer is settled first and the order second, so the order's change can carry the id of a
// customer created a moment before. Each flag has its own case: createCustomer counts only with no
// customer attached, updateAddress only with one.
QCoro::Task<bool> PosCafeSession::saveDeliveryDetailsSteps(
    DeliveryDetails details, bool createCustomer, bool updateAddress)
{
    requireMakeSale();
    QPointer<QObject> self(&m_owner);
    const std::optional<Customer> attached = m_sale.customer.value();
    if (!attached && createCustomer) {
        const Customer made = co_await customerFromDetails(details);
        if (!stillAlive(self)) {
            co_return false;
        }
        // Attached before the order is written. If that write then fails, a second try finds the
        // customer here and does not create another.
        m_sale.customer = made;
    } else if (attached && updateAddress) {
        const QString address = textOrEmpty(details.address).trimmed();
        // A blank address never erases the stored one, and one that differs only by outer spaces
        // causes no write.
        if (!address.isEmpty() && address != textOrEmpty(attached->address)) {
            co_await m_customers.update(attached->copyWith(CustomerChanges{.address = address}));
            const std::optional<Customer> reread = co_await m_customers.getById(attached->id);
            if (!stillAlive(self)) {
                co_return false;
            }
            // If the customer cannot be read back, the copy from before the update stays attached.
            m_sale.customer = reread.value_or(*attached);
        }
    }
    // Read only after the customer steps, because their awaits leave time for another order to be
    // loaded.
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        // With nothing stored yet, the details wait on the sale until createOrderFromCart or
        // saveCafeSale puts them into a draft.
        m_sale.deliveryDetails = details;
        co_return true;
    }
    OrderDetailsChange change;
    if (const std::optional<Customer> chosen = m_sale.customer.value()) {
        change.customerId = chosen->id;
    }
    change.customerName = textOrEmpty(details.customerName);
    change.customerPhone = textOrEmpty(details.phone);
    change.deliveryAddress = textOrEmpty(details.address);
    change.notes = textOrEmpty(details.notes);
    const Order updated = co_await m_orders.updateDetails(order->id, currentActor(), change);
    if (!stillAlive(self)) {
        co_return false;
    }
    // The write is kept either way, but the cart is reloaded only if it still shows this order.
    if (m_sale.currentOrder.value() && m_sale.currentOrder.value()->id == updated.id) {
        loadOrder(updated);
    }
    co_return true;
}

// Both name and phone are required, even when the phone turns out to belong to a known customer.
QCoro::Task<Customer> PosCafeSession::customerFromDetails(DeliveryDetails details)
{
    requireMakeSale();
    const QString name = textOrEmpty(details.customerName).trimmed();
    if (name.isEmpty()) {
        throw ValidationException(trKey(u"pos.cafe.customerNameRequired"_s));
    }
    const QString phone = textOrEmpty(details.phone).trimmed();
    if (!phoneKey(phone)) {
        throw ValidationException(trKey(u"pos.cafe.customerPhoneRequired"_s));
    }
    // A known phone yields the existing customer unchanged: the typed name and address are not
    // written to it, and no duplicate is created.
    if (const std::optional<Customer> known = co_await m_customers.findCustomerByPhone(phone)) {
        co_return *known;
    }
    Customer made;
    made.id = newId();
    made.name = name;
    made.phone = phone;
    made.address = emptyToNull(textOrEmpty(details.address));
    co_return co_await m_customers.create(made);
}

} // namespace zavod
