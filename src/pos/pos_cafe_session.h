#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/cafe_table_repository.h"
#include "cafe/call_log_repository.h"
#include "cafe/delivery_details.h"
#include "cafe/incoming_call.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "cafe/pos_open_request.h"
#include "cafe/table_with_order.h"
#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"
#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "data/settings_repository.h"
#include "products/product.h"
#include "sales/cart_line.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace zavod {

class PosSaleState;

// The till's cart as a café order: tables, saved orders and their header, waiters, delivery
// details, the open orders list, hand-offs from the café screens, bills, the link of an answered
// call, and the line changes of a loaded order written one after another. Works on the shared
// sale, with `owner` (the till's controller) as the guard's owner. UI thread only.
class PosCafeSession {
public:
    // Shows the table chooser (with `move`, to move the current order) and completes when it has
    // closed, after the pick it ran has finished.
    using ShowTableChooser = std::function<QCoro::Task<>(bool move)>;
    // Shows the delivery details dialog (the phone required with `requirePhone`); completes with
    // whether the details were saved.
    using ShowDeliveryDetails = std::function<QCoro::Task<bool>(bool requirePhone)>;
    // Asks whether the cart's `count` lines go onto the running order of the table named `table`.
    using ConfirmAddToTable = std::function<QCoro::Task<bool>(int count, QString table)>;

    PosCafeSession(QObject& owner, PosSaleState& sale);
    PosCafeSession(const PosCafeSession&) = delete;
    PosCafeSession& operator=(const PosCafeSession&) = delete;

    void setShowTableChooser(ShowTableChooser show) { m_showTableChooser = std::move(show); }
    void setShowDeliveryDetails(ShowDeliveryDetails show) { m_showDeliveryDetails = std::move(show); }
    // The cancel-order question: the trimmed reason, or none when the order is kept.
    void setAskCancelOrderReason(AskCancelReason ask) { m_askCancelOrderReason = std::move(ask); }

    QProperty<QList<Order>> openOrders; // open takeaway and delivery orders, newest first
    QProperty<QList<Waiter>> waiters; // active
    QProperty<QList<TableWithOrder>> tables; // reloaded while the table chooser is open
    bool tablesPanelOpen() const { return m_tablesPanelOpen; }
    // Whether order changes of the till's line controls, line editor or customer choice are
    // still waiting or running.
    bool orderEditsPending() const { return m_orderEditsRunning; }

    // --- loads and hand-offs ---
    // Outside café mode empties the open orders and the waiters; in it reads them, refreshes the
    // current order and, while the chooser is open, the tables.
    QCoro::Task<> loadCafeSettings();
    // The cart's draft action runs first, then the order, the table or the new order.
    QCoro::Task<> applyCafeRequest(PosOpenRequest request);
    // Resets the sale and starts a new order of the request's type for its customer and call.
    void startOrderFromRequest(const PosOpenRequest& request);

    // --- orders ---
    // Opens the table's order with the cart: a free table gets its dine-in order with the cart's
    // lines, an occupied one takes them; a cart showing a saved order carries nothing.
    QCoro::Task<> openTable(TableWithOrder table);
    // The order's type, details and lines become the cart's.
    void loadOrder(const Order& order);
    // `loadOrder` with the sale discount 0 and the order's customer chosen.
    QCoro::Task<> loadOrderWithCustomer(Order order);
    // Loads a still open order; refused with "pos.cafe.orderNotOpen" otherwise.
    QCoro::Task<> openOrder(QString orderId);
    // F6: a dine-in cart without an order goes to the table chooser, a delivery cart without a
    // phone to the details first; then `saveCartToOrder`.
    QCoro::Task<> saveOrder(bool print = false);
    // Keeps a loaded order (its lines are stored as they change) or writes the cart as a new one;
    // the cart is emptied either way. None when nothing was saved.
    QCoro::Task<std::optional<Order>> saveCartToOrder(bool print = false);
    // Before a hand-off opens another order: a cart without an order is saved as takeaway unless
    // it is a delivery cart with a phone.
    QCoro::Task<std::optional<Order>> keepCartAsOrder();
    // The bill of the current order at the printer; the order becomes "billed".
    QCoro::Task<> printBill();
    // The bill of a just-saved order; its state stays. A failure is a notification.
    QCoro::Task<> printNewOrder(Order order);
    // Marks the call handled with the chosen customer and the order; a failure is only logged.
    QCoro::Task<> linkCallToOrder(IncomingCall call, QString orderId);
    // Reloads the current order, or drops it when it was paid or cancelled elsewhere.
    QCoro::Task<> refreshCurrentOrder();
    // Runs an order write; its result is loaded when it is still the cart's order. A failure is
    // shown and the stored order reloaded; gives whether the action succeeded.
    QCoro::Task<bool> applyOrderAction(std::function<QCoro::Task<Order>()> action);
    // The chooser's list, marked live so that reloads refresh it.
    QCoro::Task<> refreshTables();
    QCoro::Task<bool> editDeliveryDetails(bool requirePhone = false);
    QCoro::Task<> chooseTable(bool move = false);
    // Whether the café cart may be paid or saved: a dine-in cart without an order needs a table
    // (the chooser is shown), a delivery cart without a phone the details.
    QCoro::Task<bool> ensureOrderTarget();
    // A product line for the loaded order: written to it, the first line of an expired product
    // warning once it is stored.
    QCoro::Task<> addToOrder(Product product, CartLine line);

    // --- the checkout's café road ---
    // A cart without an order needs a table (dine-in) or a phone (delivery).
    void refuseCafeCartWithoutTarget() const;
    // The sale with its order, then the answered call linked.
    QCoro::Task<OrderCheckout> saveCafeSale(Sale sale, QList<SaleItem> items, QList<SalePayment> payments);

    // --- the order header ---
    // The type tiles: a saved order that is to become a delivery without a phone asks for the
    // details first (the phone required) and stays as it is when they are not saved.
    QCoro::Task<> pickOrderType(QString type);
    // The type of a cart without order changes (and counts as chosen); a saved takeaway or
    // delivery order switches between the two; a table order, or a change to dine-in, is told
    // "pos.cafe.typeLocked". The current type, or an unknown one, does nothing; so does retail.
    QCoro::Task<> checkTypeChange(QString type);
    // The saved order's waiter (none clears it) and guests; nothing without a saved order.
    QCoro::Task<> setOrderWaiter(std::optional<QString> waiterId);
    QCoro::Task<> setOrderGuests(int guests);
    // Asks for the reason and cancels the saved order with it; nothing when no reason is given.
    QCoro::Task<> askCancelCurrentOrder();
    // Cancels the saved order (voidSale), empties the sale and tells "pos.cafe.orderCancelled";
    // a refusal is an error notification and the order stays. Whether it was cancelled.
    QCoro::Task<bool> cancelCurrentOrder(QString reason);

    // --- the table chooser and the open orders list ---
    // The cart lines a table pick carries: all of them while the cart holds no saved order, else 0.
    int linesCarriedToTable() const;
    // Whether a tap on the table in the chooser goes ahead (the chooser then closes): in move mode
    // only a free table; in choose mode an occupied table asks first while lines would be carried.
    QCoro::Task<bool> confirmAddToTable(TableWithOrder table, bool move, ConfirmAddToTable confirm);
    // What a pick in the chooser does once it has closed: the table's order opened with the cart,
    // or, in move mode, the current order moved there.
    QCoro::Task<> applyTablePick(TableWithOrder table, bool move);
    // Moves the current order to the free table; a refusal is shown and the order reloaded.
    QCoro::Task<> moveOrderToTable(QString tableId);
    // Opens the chosen open order, asking first what becomes of an unsaved cart with lines: no
    // answer stops, save stops when nothing was saved, discard empties the cart. `closeList` runs
    // just before the order is opened.
    QCoro::Task<> resumeOrder(QString orderId, AskUnsavedCart ask, std::function<void()> closeList = {});

    // --- the lines, the details and the customer of a loaded order ---
    enum class OrderLineStep { plus, minus, remove };
    // True when the line at `index` is a line of the loaded order; the step is then queued.
    bool queueOrderLineStep(qsizetype index, OrderLineStep step);
    // True when the line at `index` is a line of the loaded order; its edit is then queued.
    // Throws ValidationException for a broken rule.
    bool queueOrderLineEdit(
        int index, qint64 discount, const std::optional<QString>& notes, qint64 unitPrice, double qty);
    // The chosen customer (or none) carried into the details or the loaded order.
    void carryCustomerIntoOrder(const std::optional<Customer>& chosen);
    // Under the guard with makeSale: with `createCustomer` and no customer chosen, the customer
    // made from the details is chosen; with `updateAddress` and a customer chosen, a new address
    // is stored on that customer. Then the details become the cart's, or the loaded order's
    // (which the cart then shows). Whether they were saved.
    QCoro::Task<bool> saveDeliveryDetails(DeliveryDetails details, bool createCustomer, bool updateAddress);
    // The active customer with the details' phone, else a new customer stored from the details.
    // Throws PermissionDeniedException without makeSale, ValidationException for a blank name or a
    // phone too short to be matched.
    QCoro::Task<Customer> customerFromDetails(DeliveryDetails details);

private:
    QCoro::Task<> openTableSteps(TableWithOrder table);
    QCoro::Task<> openOrderSteps(QString orderId);
    QCoro::Task<Order> createOrderFromCart(bool print);
    QCoro::Task<> printBillSteps(Order shown);
    QCoro::Task<> cancelOrderSteps(QString orderId, QString reason);
    QCoro::Task<bool> saveDeliveryDetailsSteps(
        DeliveryDetails details, bool createCustomer, bool updateAddress);

    using OrderEdit = std::function<QCoro::Task<>()>;
    // Runs `edit` once the edits queued before it have ended.
    void queueOrderEdit(OrderEdit edit);
    QCoro::Task<> runOrderEdits();
    // The step on the line as the cart shows it when the step starts; nothing when the order or
    // the line is no longer shown.
    QCoro::Task<> stepOrderLine(QString orderId, QString itemId, OrderLineStep step);

    QObject& m_owner;
    PosSaleState& m_sale;
    ShowTableChooser m_showTableChooser;
    ShowDeliveryDetails m_showDeliveryDetails;
    AskCancelReason m_askCancelOrderReason;
    OrderRepository m_orders;
    CafeTableRepository m_cafeTables;
    WaiterRepository m_waiters;
    CallLogRepository m_callLogs;
    CustomerRepository m_customers;
    SettingsRepository m_settings;
    bool m_tablesPanelOpen = false;
    QList<OrderEdit> m_orderEdits;
    bool m_orderEditsRunning = false;
};

} // namespace zavod
