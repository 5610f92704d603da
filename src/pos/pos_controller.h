#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/cafe_table_repository.h"
#include "cafe/call_log_repository.h"
#include "cafe/delivery_details.h"
#include "cafe/incoming_call.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "cafe/pos_hand_off.h"
#include "cafe/pos_open_request.h"
#include "cafe/table_with_order.h"
#include "cafe/waiter.h"
#include "cafe/waiter_repository.h"
#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "data/business_mode_service.h"
#include "data/settings_repository.h"
#include "pos/cart_edits.h"
#include "pos/cart_totals.h"
#include "pos/held_order.h"
#include "pos/held_order_repository.h"
#include "pos/options_selection.h"
#include "pos/payment_draft.h"
#include "pos/pos_catalogue.h"
#include "printing/receipt.h"
#include "products/addon_group.h"
#include "products/addon_repository.h"
#include "products/category.h"
#include "products/category_repository.h"
#include "products/product.h"
#include "products/product_options_request.h"
#include "products/product_repository.h"
#include "products/variant.h"
#include "products/variant_repository.h"
#include "sales/cart_line.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_repository.h"
#include "shifts/shift.h"
#include "shifts/shift_repository.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <tuple>

namespace zavod {

class PosSessionState;

// Shows the product options dialog for a request; completes with the choice, or with none when
// the dialog was dismissed.
using ShowProductOptions
    = std::function<QCoro::Task<std::optional<ProductOptionsResult>>(ProductOptionsRequest request)>;

class PosController;

// Shows the payment dialog for the controller and completes when it has closed; the dialog runs
// the checkout itself.
using ShowPaymentDialog = std::function<QCoro::Task<>(PosController& controller)>;
// Shows the open-shift prompt for the controller; completes with whether a shift was opened.
using AskOpenShift = std::function<QCoro::Task<bool>(PosController& controller)>;

// The keys of the selling page that act on the controller.
enum class PosShortcut {
    focusSearch, // F2
    pay, // F4
    holdOrSave, // F6
};

// The till: the product page of the grid with its search and category, the cart with its
// customer and sale discount, the cashier's open shift, the held carts and the settings the
// screen follows. Loads that state, reloads it on change events, turns scanned codes and taps
// into cart lines (through the product options dialog when a product needs choices) and keeps
// the sale in `PosSessionState` while "/pos" is closed. Created when "/pos" opens (`PosBinding`),
// closed when it leaves. UI thread only.
class PosController : public QObject, public LivePosCart {
    Q_OBJECT
public:
    using ServiceInterfaces = std::tuple<LivePosCart>;
    static constexpr int kPageSize = PosCatalogue::kPageSize;

    explicit PosController(
        PosSessionState& session, ShowProductOptions showProductOptions = {}, QObject* parent = nullptr);
    ~PosController() override;

    // The cart's lines, or 0 while they belong to a saved café order.
    int unsavedCartLineCount() const override;

    // Follows the change events, the scanner and the pending hand-off, takes the sale back from
    // the session state, then reloads.
    void onInit();
    // Stores the sale in the session state and cancels every subscription; loads under way are
    // dropped when they end.
    void onClose();
    // The registry's closing step: `onClose`.
    void close() { onClose(); }

    // The dialog the options are chosen in; tests give their own.
    void setShowProductOptions(ShowProductOptions show) { m_showOptions = std::move(show); }
    // The payment dialog and the open-shift prompt; tests give their own.
    void setShowPaymentDialog(ShowPaymentDialog show) { m_showPayment = std::move(show); }
    void setAskOpenShift(AskOpenShift ask) { m_askOpenShift = std::move(ask); }

    QProperty<bool> loading{false};
    QProperty<QList<Product>> products;
    QProperty<int> productTotal{0};
    QProperty<int> page{1};
    QProperty<QString> searchText; // trimmed
    QProperty<std::optional<QString>> category;
    QProperty<QList<Category>> categories;
    QProperty<QList<CartLine>> cart;
    QProperty<std::optional<Customer>> customer;
    QProperty<qint64> saleDiscount{0}; // as entered; `totals` caps it
    QProperty<std::optional<Shift>> shift;
    QProperty<bool> checkoutBusy{false};
    QProperty<QList<HeldOrder>> heldOrders;
    QProperty<CheckoutMode> checkoutMode{CheckoutMode::direct};
    QProperty<QString> businessMode{QStringLiteral("cafe")};
    QProperty<QString> orderType{QStringLiteral("takeaway")};
    QProperty<std::optional<Order>> currentOrder;
    QProperty<DeliveryDetails> deliveryDetails;
    // What the search field shows. A scanned code is written here; the page puts the cursor at
    // its end.
    QProperty<QString> searchFieldText;

    // Product id → whether the product offers add-ons, for the products of the page without
    // variants; no entry for the others.
    const QHash<QString, bool>& addonMarks() const { return m_addonMarks; }
    bool addonGroupsExist() const { return m_addonGroupsExist; }
    const QString& defaultOrderType() const { return m_defaultOrderType; }
    bool orderTypeChosen() const { return m_orderTypeChosen; }
    bool optionsDialogOpen() const { return m_optionsDialogOpen; }
    bool isCafeMode() const { return isCafeBusinessMode(businessMode.value()); }

    // --- loads ---
    // Every loading step under the loading flag, then a pending hand-off. A failing step ends
    // the loading (shown as an error); what was loaded before it stays.
    QCoro::Task<> reload();
    // The same steps without the loading flag and without the hand-off.
    QCoro::Task<> reloadOnEvent();
    // Reads one grid page (1 for a page below 1; the last page for one past the end) and shows it
    // unless a newer page load began meanwhile. Throws what the read throws.
    QCoro::Task<> loadProducts(int pageNumber);
    // The trimmed text, when it differs from the current search, becomes the search and page 1 is
    // loaded.
    QCoro::Task<> search(QString text);
    QCoro::Task<> goToProductPage(int pageNumber);
    QCoro::Task<> selectCategory(std::optional<QString> categoryId);

    // --- the cart ---
    // A code from the scanner: shown in the search field and searched, then added as the product
    // or variant it names (through the options dialog when one is needed).
    QCoro::Task<> onScan(QString code);
    // Opens the options dialog when the product needs choices and adds what was chosen; a
    // product that needs none is added at once. Ignored while the dialog is already open.
    QCoro::Task<> openOptions(Product product, std::optional<QList<AddonGroup>> groups = std::nullopt,
        std::optional<ProductVariant> variant = std::nullopt);
    // Whether a tap on the product or a scan of its barcode opens the options dialog.
    QCoro::Task<bool> productHasAddons(Product product);
    // Refusals (quantity, a missing, foreign or inactive variant) are error notifications.
    void addProduct(const Product& product, double qty = 1,
        const std::optional<ProductVariant>& variant = std::nullopt, const QList<LineAddon>& addons = {});
    void addProductQty1(const Product& product);
    // Merges the line into an equal one or appends it; the first line of an expired product warns.
    void addToCart(const Product& product, const CartLine& line);
    void warnIfExpired(const Product& product);
    CartTotals totals() const;
    // Empties the cart, the customer, the discount and the order details, returns the order type
    // to the default and empties the session state.
    void resetSale();

    // --- checkout ---
    qint64 amountDue() const { return totals().amountDue; }
    // The pay button and F4: one cash payment of the amount due in direct mode, the payment
    // dialog in the other.
    QCoro::Task<> pay();
    // Checks out with one cash payment of the amount due; none when the cart is empty, a
    // checkout runs already, or the checkout failed.
    QCoro::Task<std::optional<Sale>> payAllCash();
    QCoro::Task<> openPaymentDialog();
    // `completeSale` under the checkout busy flag; a refusal or failure is an error notification
    // and gives none, leaving the cart as it was.
    QCoro::Task<std::optional<Sale>> checkout(QList<PaymentDraft> payments);
    // Checks the sale in a fixed order (permission, cart, shift, cashier, payments, the
    // customer's credit, coverage) and throws the first refusal; then saves it, prints the
    // receipt, opens the drawer when cash was taken, resets the sale and announces the invoice.
    QCoro::Task<Sale> completeSale(QList<PaymentDraft> payments);
    // The receipt of a saved sale; `settings` is the whole settings table.
    Receipt buildReceipt(const Sale& sale, const QList<SaleItem>& items, const QList<SalePayment>& payments,
        qint64 change, const QHash<QString, QString>& settings, const std::optional<Order>& order) const;
    // Prints the receipt when the printer prints on sale, then opens the drawer when cash was
    // taken and the printer opens it on sale. A failure of either is a notification only.
    QCoro::Task<> printAndOpenDrawer(Sale sale, QList<SaleItem> items, QList<SalePayment> payments,
        qint64 change, bool cashTaken, std::optional<Order> order);

    // --- the cashier's shift ---
    // Shows the open-shift prompt; whether a shift was opened.
    QCoro::Task<bool> askOpenShift();
    // Opens the signed-in user's shift with the opening cash under the checkout busy flag; a
    // refusal is an error notification and gives false.
    QCoro::Task<bool> openShiftWithCash(qint64 amount);

    // --- hand-offs and keys ---
    // Takes the pending hand-off. Outside café mode it is refused with "pos.cafe.modeOff"; in
    // café mode the cart's draft action runs first, then the order, the table or the new order.
    QCoro::Task<> applyOpenRequest();
    // F2 asks the page to focus the search; F4 pays while the cart has lines and no checkout
    // runs; F6 outside café mode asks for the hold dialog while the cart has lines and no
    // checkout runs.
    void onShortcut(PosShortcut key);

    // --- café: the cart as a café order ---
    // Shows the table chooser (with `move`, to move the current order) and completes when it
    // has closed, after the pick it ran has finished.
    using ShowTableChooser = std::function<QCoro::Task<>(PosController& controller, bool move)>;
    // Shows the delivery details dialog (the phone required with `requirePhone`); completes with
    // whether the details were saved.
    using ShowDeliveryDetails
        = std::function<QCoro::Task<bool>(PosController& controller, bool requirePhone)>;
    void setShowTableChooser(ShowTableChooser show) { m_showTableChooser = std::move(show); }
    void setShowDeliveryDetails(ShowDeliveryDetails show) { m_showDeliveryDetails = std::move(show); }

    QProperty<std::optional<IncomingCall>> pendingCall; // the answered call the cart came from
    QProperty<QList<Order>> openOrders; // open takeaway and delivery orders, newest first
    QProperty<QList<Waiter>> waiters; // active
    QProperty<QList<TableWithOrder>> tables; // reloaded while the table chooser is open
    bool tablesPanelOpen() const { return m_tablesPanelOpen; }

    // Resets the sale and starts a new order of the request's type for its customer and call.
    void startOrderFromRequest(const PosOpenRequest& request);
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
    // --- café: the order header ---
    // The cancel-order question: the trimmed reason, or none when the order is kept.
    void setAskCancelOrderReason(AskCancelReason ask) { m_askCancelOrderReason = std::move(ask); }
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
    // --- the cart panel's line controls ---
    // An index outside the cart does nothing. A line of a loaded café order is the order's: the
    // change is written to the order after the till's earlier order changes, from the cart as
    // they left it, and the cart shows what the order then holds.
    void incrementLine(qsizetype index);
    // One less; at 0 or below the line goes.
    void decrementLine(qsizetype index);
    void removeLine(qsizetype index);
    qsizetype lineCount() const;
    double unitCount() const;
    // The line's order item while a café order is loaded, else none.
    std::optional<QString> orderItemIdOf(const CartLine& line) const;

    // --- café: the table chooser and the open orders list ---
    // Asks whether the cart's `count` lines go onto the running order of the table named `table`.
    using ConfirmAddToTable = std::function<QCoro::Task<bool>(int count, QString table)>;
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

    // --- the product grid ---
    // True for a product with variants; false while no add-on group exists; else its add-on
    // mark, none when the page brought no mark for it.
    std::optional<bool> productNeedsOptions(const Product& product) const;
    bool showsOptionsMark(const Product& product) const;
    // A tap on a tile: one unit into the cart, or the options dialog when the product needs
    // choices (asking the database only when the page brought no mark for it).
    QCoro::Task<> onProductTap(Product product);
    // --- held carts, the sale's customer, line and sale discount edits ---
    // Parks the cart under the trimmed label and empties the sale; an empty cart is only told
    // about. Refusals are error notifications; the cart then stays.
    QCoro::Task<> holdOrder(QString label);
    // Puts a held cart back into an empty till (a cart with lines is only told about): its lines
    // as stored, its customer when the record still exists, no sale discount. A row that is gone
    // reloads the held list; lines that cannot be read leave the row in place.
    QCoro::Task<> resumeHeldOrder(HeldOrder order);
    // Deletes the held cart; the list follows through the change event.
    QCoro::Task<> discardHeldOrder(HeldOrder order);
    // The first 20 active customers by name whose name or phone starts with the trimmed text (all
    // of them for blank text). Throws what the read throws.
    QCoro::Task<QList<Customer>> searchCustomers(QString text);
    // The sale's customer; none is a walk-in sale without an account.
    void selectCustomer(std::optional<Customer> chosen);
    // Replaces the line at `index` with the new quantity, unit price and discount; notes none
    // keeps the line's note, blank removes it. An index outside the cart does nothing. Throws
    // ValidationException for a broken rule, leaving the cart as it was.
    void updateLine(int index, qint64 discount, std::optional<QString> notes, qint64 unitPrice, double qty);
    // Sets the entered sale discount from an amount in minor units or a percentage of the cart
    // after line discounts. Throws PermissionDeniedException without applyDiscount and
    // ValidationException for a broken rule; the discount then stays.
    void applySaleDiscount(SaleDiscountMode mode, double value);

    // --- café: the details, the customer and the lines of a saved order ---
    // Under the guard with makeSale: with `createCustomer` and no customer chosen, the customer
    // made from the details is chosen; with `updateAddress` and a customer chosen, a new address
    // is stored on that customer. Then the details become the cart's, or the loaded order's
    // (which the cart then shows). Whether they were saved.
    QCoro::Task<bool> saveDeliveryDetails(DeliveryDetails details, bool createCustomer, bool updateAddress);
    // The active customer with the details' phone, else a new customer stored from the details.
    // Throws PermissionDeniedException without makeSale, ValidationException for a blank name or a
    // phone too short to be matched.
    QCoro::Task<Customer> customerFromDetails(DeliveryDetails details);
    // Whether order changes of the till's line controls, line editor or customer choice are
    // still waiting or running.
    bool orderEditsPending() const { return m_orderEditsRunning; }

private:
    QCoro::Task<> holdSteps(QString label);
    QCoro::Task<> resumeSteps(HeldOrder order);

Q_SIGNALS:
    void searchFocusRequested();
    void holdRequested();

private:
    QCoro::Task<> loadingSteps();
    QCoro::Task<> loadCheckoutMode();
    QCoro::Task<> loadSettings();
    QCoro::Task<> refreshShift();
    QCoro::Task<> reloadHeldOrders();
    QCoro::Task<> refreshCustomer();
    QCoro::Task<> checkAddonGroups();
    QCoro::Task<> scanSteps(QString code);
    // `loadProducts(page)` under the loading flag; the flag stays up until the last of
    // overlapping loads has ended.
    QCoro::Task<> loadUnderFlag(int pageNumber);
    void storeSession();
    QCoro::Task<bool> openShiftSteps(qint64 amount);
    // The line at `index` when it is a local line (not one of a loaded café order).
    std::optional<CartLine> localLineAt(qsizetype index, const char* operation) const;

    PosSessionState& m_session;
    ShowProductOptions m_showOptions;
    ShowPaymentDialog m_showPayment;
    AskOpenShift m_askOpenShift;
    ProductRepository m_products;
    VariantRepository m_variants;
    AddonRepository m_addons;
    CategoryRepository m_categories;
    CustomerRepository m_customers;
    HeldOrderRepository m_heldOrders;
    ShiftRepository m_shifts;
    SettingsRepository m_settings;
    SaleRepository m_sales;
    ChangeReloader m_changes;
    QMetaObject::Connection m_scanner;
    QPropertyNotifier m_handOff;
    // The newest page load wins: an older one that ends later drops its page.
    LoadSequence m_productLoads;
    // Counts the loads that show the loading flag.
    LoadSequence m_flaggedLoads{&loading};
    QHash<QString, bool> m_addonMarks;
    bool m_addonGroupsExist = false;
    QString m_defaultOrderType = QStringLiteral("takeaway");
    bool m_orderTypeChosen = false;
    bool m_optionsDialogOpen = false;

    // --- café ---
    QCoro::Task<> loadCafeSettings();
    QCoro::Task<> applyCafeRequest(PosOpenRequest request);
    QCoro::Task<> openTableSteps(TableWithOrder table);
    QCoro::Task<> openOrderSteps(QString orderId);
    QCoro::Task<Order> createOrderFromCart(bool print);
    QCoro::Task<> printBillSteps(Order shown);
    QCoro::Task<> addToOrder(Product product, CartLine line);
    // Step 6 of the checkout: a cart without an order needs a table (dine-in) or a phone
    // (delivery).
    void refuseCafeCartWithoutTarget() const;
    // The café road of the checkout: the sale with its order, then the answered call linked.
    QCoro::Task<OrderCheckout> saveCafeSale(Sale sale, QList<SaleItem> items, QList<SalePayment> payments);

    ShowTableChooser m_showTableChooser;
    ShowDeliveryDetails m_showDeliveryDetails;
    OrderRepository m_orders;
    CafeTableRepository m_cafeTables;
    WaiterRepository m_waiters;
    CallLogRepository m_callLogs;
    bool m_tablesPanelOpen = false;

    // --- café: order changes of the line controls, one after another ---
    enum class OrderLineStep { plus, minus, remove };
    using OrderEdit = std::function<QCoro::Task<>()>;
    // Runs `edit` once the edits queued before it have ended.
    void queueOrderEdit(OrderEdit edit);
    QCoro::Task<> runOrderEdits();
    // True when the line at `index` is a line of the loaded order; the step is then queued.
    bool queueOrderLineStep(qsizetype index, OrderLineStep step);
    // The step on the line as the cart shows it when the step starts; nothing when the order or
    // the line is no longer shown.
    QCoro::Task<> stepOrderLine(QString orderId, QString itemId, OrderLineStep step);
    // True when the line at `index` is a line of the loaded order; its edit is then queued.
    bool queueOrderLineEdit(
        int index, qint64 discount, const std::optional<QString>& notes, qint64 unitPrice, double qty);
    // The chosen customer (or none) carried into the details or the loaded order.
    void carryCustomerIntoOrder(const std::optional<Customer>& chosen);
    QCoro::Task<bool> saveDeliveryDetailsSteps(
        DeliveryDetails details, bool createCustomer, bool updateAddress);

    QList<OrderEdit> m_orderEdits;
    bool m_orderEditsRunning = false;
    // --- café: the order header ---
    QCoro::Task<> cancelOrderSteps(QString orderId, QString reason);
    AskCancelReason m_askCancelOrderReason;
};

} // namespace zavod
