#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/delivery_details.h"
#include "cafe/incoming_call.h"
#include "cafe/order.h"
#include "cafe/pos_hand_off.h"
#include "cafe/pos_open_request.h"
#include "cafe/table_with_order.h"
#include "cafe/waiter.h"
#include "core/change_reloader.h"
#include "customer_accounts/customer.h"
#include "data/business_mode_service.h"
#include "data/settings_repository.h"
#include "pos/cart_edits.h"
#include "pos/cart_totals.h"
#include "pos/held_order.h"
#include "pos/payment_draft.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_cart.h"
#include "pos/pos_catalogue.h"
#include "pos/pos_checkout.h"
#include "pos/pos_customer_picker.h"
#include "pos/pos_held_carts.h"
#include "pos/pos_product_grid.h"
#include "pos/pos_sale_state.h"
#include "printing/receipt.h"
#include "products/addon_group.h"
#include "products/category.h"
#include "products/product.h"
#include "products/product_options_request.h"
#include "products/variant.h"
#include "sales/cart_line.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "shifts/shift.h"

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
#include <utility>

namespace zavod {

class PosSessionState;

// Shows the product options dialog for a request; completes with the choice, or with none when
// the dialog was dismissed.
using ShowProductOptions = PosProductGrid::ShowProductOptions;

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

// The till, as the selling page and the café screens see it: one object over the parts that
// hold the logic, each with its own state and repositories. The product grid (`PosProductGrid`),
// the cart and its edits (`PosCart`), the checkout and the shift (`PosCheckout`), the held carts
// (`PosHeldCarts`), the sale's customer (`PosCustomerPicker`) and the cart as a café order
// (`PosCafeSession`) share the sale (`PosSaleState`); their contracts are on their headers. This
// object loads them in order, reloads them on change events, follows the scanner and the pending
// hand-off, and keeps the sale in `PosSessionState` while "/pos" is closed. Created when "/pos"
// opens (`PosBinding`), closed when it leaves. UI thread only.
class PosController : public QObject, public LivePosCart {
    Q_OBJECT

    // First: the public properties below refer to the parts' own.
    PosSaleState m_sale;
    PosCafeSession m_cafe;
    PosCart m_cart;
    PosProductGrid m_grid;
    PosHeldCarts m_held;
    PosCustomerPicker m_customers;
    PosCheckout m_checkout;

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
    void setShowProductOptions(ShowProductOptions show) { m_grid.setShowProductOptions(std::move(show)); }
    // The payment dialog and the open-shift prompt; tests give their own.
    void setShowPaymentDialog(ShowPaymentDialog show);
    void setAskOpenShift(AskOpenShift ask);

    QProperty<bool>& loading;
    QProperty<QList<Product>>& products;
    QProperty<int>& productTotal;
    QProperty<int>& page;
    QProperty<QString>& searchText; // trimmed
    QProperty<std::optional<QString>>& category;
    QProperty<QList<Category>>& categories;
    QProperty<QList<CartLine>>& cart;
    QProperty<std::optional<Customer>>& customer;
    QProperty<qint64>& saleDiscount; // as entered; `totals` caps it
    QProperty<std::optional<Shift>>& shift;
    QProperty<bool>& checkoutBusy;
    QProperty<QList<HeldOrder>>& heldOrders;
    QProperty<CheckoutMode>& checkoutMode;
    QProperty<QString>& businessMode;
    QProperty<QString>& orderType;
    QProperty<std::optional<Order>>& currentOrder;
    QProperty<DeliveryDetails>& deliveryDetails;
    // What the search field shows: the page copies every edit of the field here, and a scanned
    // code is written here for the page to show, with the cursor at its end.
    QProperty<QString>& searchFieldText;

    const QHash<QString, bool>& addonMarks() const { return m_grid.addonMarks(); }
    bool addonGroupsExist() const { return m_grid.addonGroupsExist(); }
    const QString& defaultOrderType() const { return m_sale.defaultOrderType(); }
    bool orderTypeChosen() const { return m_sale.orderTypeChosen(); }
    bool optionsDialogOpen() const { return m_grid.optionsDialogOpen(); }
    bool isCafeMode() const { return m_sale.isCafeMode(); }

    // --- loads ---
    // Every loading step under the loading flag, then a pending hand-off. A failing step ends
    // the loading (shown as an error); what was loaded before it stays.
    QCoro::Task<> reload();
    // The same steps without the loading flag and without the hand-off.
    QCoro::Task<> reloadOnEvent();
    // The product grid: `PosProductGrid`.
    QCoro::Task<> loadProducts(int pageNumber) { return m_grid.loadProducts(pageNumber); }
    QCoro::Task<> search(QString text) { return m_grid.search(std::move(text)); }
    QCoro::Task<> goToProductPage(int pageNumber) { return m_grid.goToProductPage(pageNumber); }
    QCoro::Task<> selectCategory(std::optional<QString> categoryId)
    {
        return m_grid.selectCategory(std::move(categoryId));
    }
    QCoro::Task<> onScan(QString code) { return m_grid.onScan(std::move(code)); }
    QCoro::Task<> openOptions(Product product, std::optional<QList<AddonGroup>> groups = std::nullopt,
        std::optional<ProductVariant> variant = std::nullopt)
    {
        return m_grid.openOptions(std::move(product), std::move(groups), std::move(variant));
    }
    QCoro::Task<bool> productHasAddons(Product product)
    {
        return m_grid.productHasAddons(std::move(product));
    }
    std::optional<bool> productNeedsOptions(const Product& product) const
    {
        return m_grid.productNeedsOptions(product);
    }
    bool showsOptionsMark(const Product& product) const { return m_grid.showsOptionsMark(product); }
    QCoro::Task<> onProductTap(Product product) { return m_grid.onProductTap(std::move(product)); }

    // --- the cart: `PosCart` ---
    void addProduct(const Product& product, double qty = 1,
        const std::optional<ProductVariant>& variant = std::nullopt, const QList<LineAddon>& addons = {})
    {
        m_cart.addProduct(product, qty, variant, addons);
    }
    void addProductQty1(const Product& product) { m_cart.addProductQty1(product); }
    void addToCart(const Product& product, const CartLine& line) { m_cart.addToCart(product, line); }
    void warnIfExpired(const Product& product) { PosCart::warnIfExpired(product); }
    CartTotals totals() const { return m_cart.totals(); }
    void incrementLine(qsizetype index) { m_cart.incrementLine(index); }
    void decrementLine(qsizetype index) { m_cart.decrementLine(index); }
    void removeLine(qsizetype index) { m_cart.removeLine(index); }
    qsizetype lineCount() const { return m_cart.lineCount(); }
    double unitCount() const { return m_cart.unitCount(); }
    void updateLine(int index, qint64 discount, std::optional<QString> notes, qint64 unitPrice, double qty)
    {
        m_cart.updateLine(index, discount, std::move(notes), unitPrice, qty);
    }
    void applySaleDiscount(SaleDiscountMode mode, double value) { m_cart.applySaleDiscount(mode, value); }
    // The line's order item while a café order is loaded, else none.
    std::optional<QString> orderItemIdOf(const CartLine& line) const { return m_sale.orderItemIdOf(line); }
    // Empties the cart, the customer, the discount and the order details, returns the order type
    // to the default and empties the session state.
    void resetSale() { m_sale.reset(); }

    // --- checkout and the cashier's shift: `PosCheckout` ---
    qint64 amountDue() const { return m_checkout.amountDue(); }
    QCoro::Task<> pay() { return m_checkout.pay(); }
    QCoro::Task<std::optional<Sale>> payAllCash() { return m_checkout.payAllCash(); }
    QCoro::Task<> openPaymentDialog() { return m_checkout.openPaymentDialog(); }
    QCoro::Task<std::optional<Sale>> checkout(QList<PaymentDraft> payments)
    {
        return m_checkout.checkout(std::move(payments));
    }
    QCoro::Task<Sale> completeSale(QList<PaymentDraft> payments)
    {
        return m_checkout.completeSale(std::move(payments));
    }
    Receipt buildReceipt(const Sale& sale, const QList<SaleItem>& items, const QList<SalePayment>& payments,
        qint64 change, const QHash<QString, QString>& settings, const std::optional<Order>& order,
        const std::optional<QString>& customerName) const
    {
        return m_checkout.buildReceipt(sale, items, payments, change, settings, order, customerName);
    }
    QCoro::Task<> printAndOpenDrawer(Sale sale, QList<SaleItem> items, QList<SalePayment> payments,
        qint64 change, bool cashTaken, std::optional<Order> order, std::optional<QString> customerName)
    {
        return m_checkout.printAndOpenDrawer(std::move(sale), std::move(items), std::move(payments), change,
            cashTaken, std::move(order), std::move(customerName));
    }
    QCoro::Task<bool> askOpenShift() { return m_checkout.askOpenShift(); }
    QCoro::Task<bool> openShiftWithCash(qint64 amount) { return m_checkout.openShiftWithCash(amount); }

    // --- hand-offs and keys ---
    // Takes the pending hand-off. Outside café mode it is refused with "pos.cafe.modeOff"; in
    // café mode the cart's draft action runs first, then the order, the table or the new order.
    QCoro::Task<> applyOpenRequest();
    // F2 asks the page to focus the search; F4 pays while the cart has lines and no checkout
    // runs; F6 outside café mode asks for the hold dialog while the cart has lines and no
    // checkout runs.
    void onShortcut(PosShortcut key);

    // --- held carts: `PosHeldCarts`; the sale's customer: `PosCustomerPicker` ---
    QCoro::Task<> holdOrder(QString label) { return m_held.holdOrder(std::move(label)); }
    QCoro::Task<> resumeHeldOrder(HeldOrder order) { return m_held.resumeHeldOrder(std::move(order)); }
    QCoro::Task<> discardHeldOrder(HeldOrder order) { return m_held.discardHeldOrder(std::move(order)); }
    QCoro::Task<QList<Customer>> searchCustomers(QString text)
    {
        return m_customers.searchCustomers(std::move(text));
    }
    void selectCustomer(std::optional<Customer> chosen) { m_customers.selectCustomer(std::move(chosen)); }

    // --- café: the cart as a café order, `PosCafeSession` ---
    // Shows the table chooser (with `move`, to move the current order) and completes when it
    // has closed, after the pick it ran has finished.
    using ShowTableChooser = std::function<QCoro::Task<>(PosController& controller, bool move)>;
    // Shows the delivery details dialog (the phone required with `requirePhone`); completes with
    // whether the details were saved.
    using ShowDeliveryDetails
        = std::function<QCoro::Task<bool>(PosController& controller, bool requirePhone)>;
    using ConfirmAddToTable = PosCafeSession::ConfirmAddToTable;
    void setShowTableChooser(ShowTableChooser show);
    void setShowDeliveryDetails(ShowDeliveryDetails show);
    void setAskCancelOrderReason(AskCancelReason ask) { m_cafe.setAskCancelOrderReason(std::move(ask)); }

    QProperty<std::optional<IncomingCall>>& pendingCall; // the answered call the cart came from
    QProperty<QList<Order>>& openOrders; // open takeaway and delivery orders, newest first
    QProperty<QList<Waiter>>& waiters; // active
    QProperty<QList<TableWithOrder>>& tables; // reloaded while the table chooser is open
    bool tablesPanelOpen() const { return m_cafe.tablesPanelOpen(); }
    bool orderEditsPending() const { return m_cafe.orderEditsPending(); }

    void startOrderFromRequest(const PosOpenRequest& request) { m_cafe.startOrderFromRequest(request); }
    QCoro::Task<> openTable(TableWithOrder table) { return m_cafe.openTable(std::move(table)); }
    void loadOrder(const Order& order) { m_cafe.loadOrder(order); }
    QCoro::Task<> loadOrderWithCustomer(Order order)
    {
        return m_cafe.loadOrderWithCustomer(std::move(order));
    }
    QCoro::Task<> openOrder(QString orderId) { return m_cafe.openOrder(std::move(orderId)); }
    QCoro::Task<> saveOrder(bool print = false) { return m_cafe.saveOrder(print); }
    QCoro::Task<std::optional<Order>> saveCartToOrder(bool print = false)
    {
        return m_cafe.saveCartToOrder(print);
    }
    QCoro::Task<std::optional<Order>> keepCartAsOrder() { return m_cafe.keepCartAsOrder(); }
    QCoro::Task<> printBill() { return m_cafe.printBill(); }
    QCoro::Task<> printNewOrder(Order order) { return m_cafe.printNewOrder(std::move(order)); }
    QCoro::Task<> linkCallToOrder(IncomingCall call, QString orderId)
    {
        return m_cafe.linkCallToOrder(std::move(call), std::move(orderId));
    }
    QCoro::Task<> refreshCurrentOrder() { return m_cafe.refreshCurrentOrder(); }
    QCoro::Task<bool> applyOrderAction(std::function<QCoro::Task<Order>()> action)
    {
        return m_cafe.applyOrderAction(std::move(action));
    }
    QCoro::Task<> refreshTables() { return m_cafe.refreshTables(); }
    QCoro::Task<bool> editDeliveryDetails(bool requirePhone = false)
    {
        return m_cafe.editDeliveryDetails(requirePhone);
    }
    QCoro::Task<> chooseTable(bool move = false) { return m_cafe.chooseTable(move); }
    QCoro::Task<bool> ensureOrderTarget() { return m_cafe.ensureOrderTarget(); }
    QCoro::Task<> pickOrderType(QString type) { return m_cafe.pickOrderType(std::move(type)); }
    QCoro::Task<> checkTypeChange(QString type) { return m_cafe.checkTypeChange(std::move(type)); }
    QCoro::Task<> setOrderWaiter(std::optional<QString> waiterId)
    {
        return m_cafe.setOrderWaiter(std::move(waiterId));
    }
    QCoro::Task<> setOrderGuests(int guests) { return m_cafe.setOrderGuests(guests); }
    QCoro::Task<> askCancelCurrentOrder() { return m_cafe.askCancelCurrentOrder(); }
    QCoro::Task<bool> cancelCurrentOrder(QString reason)
    {
        return m_cafe.cancelCurrentOrder(std::move(reason));
    }
    int linesCarriedToTable() const { return m_cafe.linesCarriedToTable(); }
    QCoro::Task<bool> confirmAddToTable(TableWithOrder table, bool move, ConfirmAddToTable confirm)
    {
        return m_cafe.confirmAddToTable(std::move(table), move, std::move(confirm));
    }
    QCoro::Task<> applyTablePick(TableWithOrder table, bool move)
    {
        return m_cafe.applyTablePick(std::move(table), move);
    }
    QCoro::Task<> moveOrderToTable(QString tableId) { return m_cafe.moveOrderToTable(std::move(tableId)); }
    QCoro::Task<> resumeOrder(QString orderId, AskUnsavedCart ask, std::function<void()> closeList = {})
    {
        return m_cafe.resumeOrder(std::move(orderId), std::move(ask), std::move(closeList));
    }
    QCoro::Task<bool> saveDeliveryDetails(DeliveryDetails details, bool createCustomer, bool updateAddress)
    {
        return m_cafe.saveDeliveryDetails(std::move(details), createCustomer, updateAddress);
    }
    QCoro::Task<Customer> customerFromDetails(DeliveryDetails details)
    {
        return m_cafe.customerFromDetails(std::move(details));
    }

Q_SIGNALS:
    void searchFocusRequested();
    void holdRequested();

private:
    QCoro::Task<> loadingSteps();
    QCoro::Task<> loadSettings();

    SettingsRepository m_settings;
    ChangeReloader m_changes;
    QMetaObject::Connection m_scanner;
    QPropertyNotifier m_handOff;
};

} // namespace zavod
