#pragma once

#include "cafe/order.h"
#include "data/settings_repository.h"
#include "pos/payment_draft.h"
#include "printing/receipt.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_payment.h"
#include "sales/sale_repository.h"
#include "shifts/shift_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace zavod {

class PosCafeSession;
class PosSaleState;

// The till's checkout: the pay button, the payment dialog, the checks and the write of the sale
// (with its café order through the café session), the receipt and the cash drawer, and the
// cashier's shift that a sale needs open. Runs under the sale's checkout flag, with `owner` (the
// till's controller) as the guard's owner. UI thread only.
class PosCheckout {
public:
    // Shows the payment dialog and completes when it has closed; the dialog runs the checkout.
    using ShowPaymentDialog = std::function<QCoro::Task<>()>;
    // Shows the open-shift prompt; completes with whether a shift was opened.
    using AskOpenShift = std::function<QCoro::Task<bool>()>;

    PosCheckout(QObject& owner, PosSaleState& sale, PosCafeSession& cafe);
    PosCheckout(const PosCheckout&) = delete;
    PosCheckout& operator=(const PosCheckout&) = delete;

    void setShowPaymentDialog(ShowPaymentDialog show) { m_showPayment = std::move(show); }
    void setAskOpenShift(AskOpenShift ask) { m_askOpenShift = std::move(ask); }

    // Reads the stored checkout mode. Throws what the read throws.
    QCoro::Task<> loadCheckoutMode();
    // The signed-in user's open shift, none without a user. Throws what the read throws.
    QCoro::Task<> refreshShift();

    qint64 amountDue() const;
    // The pay button and F4: one cash payment of the amount due in direct mode, the payment
    // dialog in the other.
    QCoro::Task<> pay();
    // Checks out with one cash payment of the amount due; none when the cart is empty, a
    // checkout runs already, or the checkout failed.
    QCoro::Task<std::optional<Sale>> payAllCash();
    QCoro::Task<> openPaymentDialog();
    // `completeSale` under the checkout busy flag; a refusal or failure is an error notification
    // and gives none, leaving the cart as it was. Gives none at once while the flag is up (another
    // checkout, or another action on the sale, runs).
    QCoro::Task<std::optional<Sale>> checkout(QList<PaymentDraft> payments);
    // Checks the sale in a fixed order (permission, cart, shift, cashier, payments, the
    // customer's credit, coverage) and throws the first refusal; then saves it, resets the sale,
    // announces the invoice, and only then prints the receipt and opens the drawer when cash was
    // taken (lines added while it prints belong to the next sale).
    QCoro::Task<Sale> completeSale(QList<PaymentDraft> payments);
    // The receipt of a saved sale; `settings` is the whole settings table. The customer's name is
    // the order's when it has one, else `customerName`.
    Receipt buildReceipt(const Sale& sale, const QList<SaleItem>& items, const QList<SalePayment>& payments,
        qint64 change, const QHash<QString, QString>& settings, const std::optional<Order>& order,
        const std::optional<QString>& customerName) const;
    // Prints the receipt when the printer prints on sale, then opens the drawer when cash was
    // taken and the printer opens it on sale. A failure of either is a warning only.
    QCoro::Task<> printAndOpenDrawer(Sale sale, QList<SaleItem> items, QList<SalePayment> payments,
        qint64 change, bool cashTaken, std::optional<Order> order, std::optional<QString> customerName);

    // Shows the open-shift prompt; whether a shift was opened.
    QCoro::Task<bool> askOpenShift();
    // Opens the signed-in user's shift with the opening cash under the checkout busy flag; a
    // refusal is an error notification and gives false.
    QCoro::Task<bool> openShiftWithCash(qint64 amount);

private:
    QCoro::Task<bool> openShiftSteps(qint64 amount);

    QObject& m_owner;
    PosSaleState& m_sale;
    PosCafeSession& m_cafe;
    ShowPaymentDialog m_showPayment;
    AskOpenShift m_askOpenShift;
    SaleRepository m_sales;
    ShiftRepository m_shifts;
    SettingsRepository m_settings;
};

} // namespace zavod
