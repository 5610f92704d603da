/*
 * Takes a sale from the pay button to the printed receipt. `pay` makes sure a café order has its
 * target, then goes through the payment dialog or straight to one cash payment; `checkout` runs
 * `completeSale` under the busy flag and turns its exceptions into an empty result. `completeSale`
 * checks, stores, resets the till and prints, in that order, so a refusal leaves the cart alone
 * and a printer fault cannot undo a stored sale. The shift it needs lives in the shared sale
 * state, put there by `refreshShift` or by opening one. After an await the owner may be gone, so
 * members are touched again only behind a `stillAlive` check.
 */
#include "pos/pos_checkout.h"

#include "cafe/order_receipt.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "pos/checkout_sale.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_controller_parts.h"
#include "pos/pos_sale_state.h"
#include "printing/printer_service.h"
#include "sales/sales_reprints.h"
#include "settings/settings_rules.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;
using till::checkoutTitle;
using till::failureMessage;
using till::settingOf;

PosCheckout::PosCheckout(QObject& owner, PosSaleState& sale, PosCafeSession& cafe)
    : m_owner(owner)
    , m_sale(sale)
    , m_cafe(cafe)
{
}

QCoro::Task<> PosCheckout::loadCheckoutMode()
{
    // Watches the owner, not this object, which is no QObject itself. The owner can be destroyed
    // while the read is awaited, and `m_sale` must not be written after that.
    QPointer<QObject> self(&m_owner);
    const std::optional<QString> stored = co_await m_settings.get(u"checkout_mode"_s);
    if (stillAlive(self)) {
        m_sale.checkoutMode = parseCheckoutMode(stored);
    }
}

QCoro::Task<> PosCheckout::refreshShift()
{
    QPointer<QObject> self(&m_owner);
    const SessionService* session = findSessionService();
    const std::optional<User> user = session ? session->currentUser() : std::nullopt;
    // Without a user the old shift is cleared at once, so that the next checkout cannot book a
    // sale on the shift of somebody who signed out.
    if (!user) {
        m_sale.shift = std::nullopt;
        co_return;
    }
    const std::optional<Shift> open = co_await m_shifts.findOpenShift(user->id);
    if (stillAlive(self)) {
        m_sale.shift = open;
    }
}

qint64 PosCheckout::amountDue() const
{
    return m_sale.totals().amountDue;
}

QCoro::Task<> PosCheckout::pay()
{
    QPointer<QObject> self(&m_owner);
    // The target comes before the choice of mode because the direct cash path does not ask for it.
    // `openPaymentDialog` asks again, as it can also be called on its own.
    if (!co_await m_cafe.ensureOrderTarget() || !stillAlive(self)) {
        co_return;
    }
    if (m_sale.checkoutMode.value() == CheckoutMode::selectPayment) {
        co_await openPaymentDialog();
    } else {
        co_await payAllCash();
    }
}

QCoro::Task<std::optional<Sale>> PosCheckout::payAllCash()
{
    // Leaves quietly, without a notification; `checkout` would report the empty cart as an error.
    if (m_sale.cart.value().isEmpty() || m_sale.checkoutBusy.value()) {
        co_return std::nullopt;
    }
    co_return co_await checkout({PaymentDraft{u"cash"_s, amountDue(), std::nullopt}});
}

QCoro::Task<> PosCheckout::openPaymentDialog()
{
    // Calling an empty `std::function` would throw, so a till without a dialog logs a warning and
    // stays as it is.
    if (!m_showPayment) {
        qWarning() << "PosController.openPaymentDialog: no payment dialog to show";
        co_return;
    }
    QPointer<QObject> self(&m_owner);
    if (!co_await m_cafe.ensureOrderTarget() || !stillAlive(self)) {
        co_return;
    }
    co_await m_showPayment();
}

QCoro::Task<std::optional<Sale>> PosCheckout::checkout(QList<PaymentDraft> payments)
{
    // One at a time: a second press while a sale is written would write the same cart again.
    // The flag is up from the first call's start, before anything is awaited.
    if (m_sale.checkoutBusy.value()) {
        co_return std::nullopt;
    }
    // A refused checkout's error goes once a later one stores the sale.
    const NotificationTopic topic(topicOf(this, "PosCheckout"));
    // The guard gives an empty optional when `completeSale` throws, which is how a refusal is told
    // from a stored sale below.
    std::optional<Sale> sale = co_await guard(
        &m_owner, [this, payments] { return completeSale(payments); }, checkoutTitle(), &m_sale.checkoutBusy);
    if (sale) {
        topic.succeeded();
    }
    co_return sale;
}

QCoro::Task<Sale> PosCheckout::completeSale(QList<PaymentDraft> payments)
{
    // Nothing is awaited from here until the sale is written, so the cart, customer and shift that
    // pass the checks are the ones the sale is built from.
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::makeSale));
    }
    session->requirePermission(Permission::makeSale);
    if (m_sale.cart.value().isEmpty()) {
        throw ValidationException(trKey(u"pos.msg.cartEmpty"_s));
    }
    const std::optional<Shift> openShift = m_sale.shift.value();
    if (!openShift) {
        throw ValidationException(trKey(u"pos.val.openShiftFirst"_s));
    }
    const std::optional<User> cashier = session->currentUser();
    if (!cashier) {
        throw AuthException(trKey(u"pos.msg.noUserLoggedIn"_s));
    }
    if (payments.isEmpty()) {
        throw ValidationException(trKey(u"pos.val.addPayment"_s));
    }
    if (m_sale.isCafeMode()) {
        m_cafe.refuseCafeCartWithoutTarget();
    }
    // One pass gives three sums: cash 60 and credit 50 against 100 due make `paid` 110, `credit`
    // 50 and `cashTaken` true. A method other than these two counts towards `paid` alone.
    const qint64 due = amountDue();
    qint64 paid = 0;
    qint64 credit = 0;
    bool cashTaken = false;
    for (const PaymentDraft& payment : payments) {
        paid += payment.amount;
        if (payment.method == u"credit"_s) {
            credit += payment.amount;
        }
        cashTaken = cashTaken || payment.method == u"cash"_s;
    }
    const std::optional<Customer> buyer = m_sale.customer.value();
    if (credit > 0) {
        if (!buyer) {
            throw ValidationException(trKey(u"pos.val.creditNeedsCustomer"_s));
        }
        if (buyer->creditLimit < 1) {
            throw ValidationException(trKey(u"pos.val.customerNoCredit"_s));
        }
        // A limit of 500 with 450 owed leaves 50, so a credit of 60 is refused and the message
        // names 50. A customer owing 600 on that limit gets 0 instead of -100, which keeps a
        // negative sum out of the message.
        const qint64 remaining = std::max<qint64>(0, buyer->creditLimit - buyer->creditBalance);
        if (remaining < credit) {
            throw ValidationException(
                trKey(u"pos.val.creditExceedsLimit"_s, {{u"remaining"_s, QString::number(remaining)}}));
        }
    }
    // Only a shortfall is refused: 100 paid for 90 due goes on. Credit is checked first, so a
    // credit payment that is also too small reports the credit problem.
    if (paid < due) {
        throw ValidationException(trKey(u"pos.val.paidLessThanDue"_s));
    }

    const CheckoutContext context{
        buyer ? std::optional(buyer->id) : std::nullopt, cashier->id, openShift->id};
    // Built from the state before the first await. The receipt is later made from `built`, since
    // the reset empties the cart before anything prints.
    const CheckoutSale built = buildCheckoutSale(m_sale.cart.value(), m_sale.saleDiscount.value(), payments,
        context, Clock::current().now().toUTC(), [] { return newId(); });
    // A café sale is written with its order; a shop sale alone.
    QPointer<QObject> self(&m_owner);
    Sale saved;
    std::optional<Order> closedOrder;
    // A shop sale's audit entry and events wait until the till has let the sale go.
    std::optional<StoredSale> unannounced;
    // The café session writes sale and order together and hands both back; the order is kept for
    // the receipt. `unannounced` stays empty on this path, so the announcements below are skipped.
    if (m_sale.isCafeMode()) {
        OrderCheckout done = co_await m_cafe.saveCafeSale(built.sale, built.items, built.payments);
        saved = std::move(done.sale);
        closedOrder = std::move(done.order);
    } else {
        unannounced = co_await m_sales.storeSale(built.items, built.payments, built.sale);
        saved = unannounced->created.sale;
    }
    // The sale is in the database although the till has closed, so its announcement must still go
    // out. The call is static and touches no member of this object; reset, notice and receipt are
    // dropped.
    if (!stillAlive(self)) {
        if (unannounced) {
            co_await SaleRepository::announceStoredSale(*std::move(unannounced));
        }
        co_return saved;
    }
    // The sale is stored: the till is free for the next customer at once, and whatever is scanned
    // while the receipt prints (a network printer may take seconds) or its audit entry is written
    // goes into the next sale.
    const std::optional<QString> customerName = buyer ? std::optional(buyer->name) : std::nullopt;
    m_sale.reset();
    // The change goes with the dialog that showed it: the notice says it again.
    notifySuccess(trKey(u"pos.notify.saleTitle"_s),
        saved.changeAmount > 0 ? trKey(u"pos.msg.invoiceCompletedChange"_s,
            {{u"invoice"_s, saved.invoiceNo}, {u"change"_s, formatMoney(saved.changeAmount)}})
                               : trKey(u"pos.msg.invoiceCompleted"_s, {{u"invoice"_s, saved.invoiceNo}}));
    if (unannounced) {
        co_await SaleRepository::announceStoredSale(*std::move(unannounced));
        if (!stillAlive(self)) {
            co_return saved;
        }
    }
    // `cashTaken` and the customer's name are passed on because the sale state no longer holds
    // them after the reset.
    co_await printAndOpenDrawer(
        saved, built.items, built.payments, saved.changeAmount, cashTaken, closedOrder, customerName);
    co_return saved;
}

Receipt PosCheckout::buildReceipt(const Sale& sale, const QList<SaleItem>& items,
    const QList<SalePayment>& payments, qint64 change, const QHash<QString, QString>& settings,
    const std::optional<Order>& order, const std::optional<QString>& customerName) const
{
    Receipt receipt;
    // Trimmed before the test, so a name of spaces falls back to the default store name like a
    // missing one.
    const QString storeName = settingOf(settings, u"store_name"_s).value_or(QString()).trimmed();
    receipt.storeName = storeName.isEmpty() ? trKey(u"pos.receipt.defaultStore"_s) : storeName;
    receipt.storeAddress = settingOf(settings, u"store_address"_s);
    receipt.storePhone = settingOf(settings, u"store_phone"_s);
    receipt.number = sale.invoiceNo;
    receipt.date = sale.createdAt;
    // The name printed is that of the user signed in when the receipt is built; it is not looked
    // up from the sale.
    const SessionService* session = findSessionService();
    const std::optional<User> cashier = session ? session->currentUser() : std::nullopt;
    receipt.cashierName = cashier && !cashier->fullName.isEmpty() ? cashier->fullName
                                                                  : trKey(u"pos.receipt.defaultCashier"_s);
    // An empty name on the order counts as none and lets the buyer's name through.
    if (order && order->customerName && !order->customerName->isEmpty()) {
        receipt.customerName = order->customerName;
    } else if (customerName) {
        receipt.customerName = customerName;
    }
    receipt.lines = receiptLinesOf(items);
    // The receipt's subtotal includes tax: 1000 with 120 tax prints as 1120.
    receipt.subtotal = sale.subtotal + sale.taxAmount;
    receipt.discount = sale.discountAmount;
    receipt.total = sale.total;
    receipt.payments = receiptPaymentsOf(payments, &paymentMethodLabel);
    receipt.change = change;
    receipt.barcodeText = sale.invoiceNo;
    if (order) {
        receipt.orderInfo = receiptOrderInfo(*order);
    }
    return receipt;
}

QCoro::Task<> PosCheckout::printAndOpenDrawer(Sale sale, QList<SaleItem> items, QList<SalePayment> payments,
    qint64 change, bool cashTaken, std::optional<Order> order, std::optional<QString> customerName)
{
    // The arguments are taken by value because this coroutine suspends while it prints, and the
    // copies have to last until it ends.
    QPointer<QObject> self(&m_owner);
    PrinterService* printer = findPrinterService();
    // Without the printer service the drawer stays shut too, as it is opened through the same
    // service.
    if (!printer) {
        co_return;
    }
    if (printer->config().autoPrintReceipt) {
        // The failure is kept instead of thrown on, so the drawer still gets its turn after a
        // failed print. Reading the settings sits inside the same try and ends in the same
        // warning.
        std::exception_ptr failure;
        try {
            const QHash<QString, QString> settings = co_await m_settings.getAll();
            if (!stillAlive(self)) {
                co_return;
            }
            co_await printer->printReceipt(
                buildReceipt(sale, items, payments, change, settings, order, customerName));
        } catch (...) {
            failure = std::current_exception();
        }
        // The sale is stored and announced: a printing problem is a warning beside it, not a
        // failure of the sale.
        if (failure) {
            notifyWarning(
                trKey(u"pos.notify.printTitle"_s), failureMessage(failure, u"pos.msg.couldNotPrint"_s));
        }
        if (!stillAlive(self)) {
            co_return;
        }
    }
    // Does not depend on the receipt: the drawer also opens when printing is off or has failed.
    // Part cash is enough, such as 60 by card and 40 in cash.
    if (cashTaken && printer->config().openDrawerOnSale) {
        std::exception_ptr failure;
        try {
            co_await printer->openCashDrawer();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            notifyWarning(trKey(u"pos.notify.cashDrawerTitle"_s),
                failureMessage(failure, u"pos.msg.couldNotOpenDrawer"_s));
        }
    }
}

QCoro::Task<bool> PosCheckout::askOpenShift()
{
    if (!m_askOpenShift) {
        qWarning() << "PosController.askOpenShift: no open-shift prompt to show";
        co_return false;
    }
    co_return co_await m_askOpenShift();
}

QCoro::Task<bool> PosCheckout::openShiftWithCash(qint64 amount)
{
    // Shares the busy flag with `checkout`, which returns none while the shift is being opened. A
    // refusal gives an empty optional, read as false.
    const std::optional<bool> opened = co_await guard(
        &m_owner, [this, amount] { return openShiftSteps(amount); }, trKey(u"pos.notify.openShiftTitle"_s),
        &m_sale.checkoutBusy);
    co_return opened.value_or(false);
}

QCoro::Task<bool> PosCheckout::openShiftSteps(qint64 amount)
{
    const SessionService* session = findSessionService();
    if (!session) {
        throw PermissionDeniedException(permissionName(Permission::openShift));
    }
    session->requirePermission(Permission::openShift);
    const std::optional<User> user = session->currentUser();
    if (!user) {
        throw AuthException(trKey(u"pos.msg.noUserLoggedIn"_s));
    }
    QPointer<QObject> self(&m_owner);
    const Shift opened = co_await m_shifts.openShift(amount, user->id);
    // Putting the new shift into the sale state lets the next `completeSale` pass its shift check
    // without another read.
    if (stillAlive(self)) {
        m_sale.shift = opened;
        notifySuccess(trKey(u"pos.notify.shiftTitle"_s), trKey(u"pos.msg.shiftOpened"_s));
    }
    // True even when the owner has gone meanwhile, because the shift is already stored.
    co_return true;
}

} // namespace zavod
