#pragma once

#include "core/change_reloader.h"
#include "data/settings_repository.h"
#include "products/product.h"
#include "purchases/purchase.h"
#include "purchases/purchase_pdf.h"
#include "purchases/supplier_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

class PurchasesController;

// The state of the purchase details dialog: the purchase shown (kept current by the purchases
// and suppliers events), its lines with their products, and the print, cancel and payment
// actions, run through the screen's controller. Owned by the dialog; every change after a wait
// happens only while it still exists. UI thread only.
class PurchaseDetailsDialogState : public QObject {
    Q_OBJECT
public:
    // Asks for the amount of one payment on what is still owed; none when cancelled.
    using AskPaymentAmount = std::function<QCoro::Task<std::optional<qint64>>(qint64 remaining)>;
    // Hands the purchase document to the print dialog (`savePurchasePdf` unless a test gives
    // another).
    using PrintDocument = std::function<QCoro::Task<bool>(
        QList<PurchaseItem>, QHash<QString, QString>, Purchase, PurchasePdfParty, PurchasePdfParty)>;

    PurchaseDetailsDialogState(PurchasesController& controller, Purchase purchase, AskPaymentAmount askAmount,
        PrintDocument print = {}, QObject* parent = nullptr);
    ~PurchaseDetailsDialogState() override;

    // Follows the purchases and suppliers changes, then loads the lines and their products.
    void open();
    // Cancels the subscription.
    void close();

    QProperty<Purchase> purchase;
    QProperty<QList<PurchaseItem>> lines;
    QProperty<QHash<QString, Product>> products;
    QProperty<bool> loading{true};
    QProperty<bool> busy{false};
    // Whether the signed-in user holds managePurchases, following the session.
    QProperty<bool> canManage{false};

    // The cancel and payment buttons are offered: managePurchases and a purchase not cancelled.
    bool offersWriteActions() const;
    // Something is left to pay.
    bool canPay() const;
    // The line's product name (or "purchases.productFallback") joined with its variant name.
    QString lineLabel(const PurchaseItem& line) const;
    QHash<QString, QString> productNames() const;
    PurchasesController* controller() const { return m_controller; }

    QCoro::Task<> loadLines();
    // Replaces the purchase shown by its stored state; the lines stay.
    QCoro::Task<> reloadPurchase();
    // Asks for an amount of what is still owed and records it.
    QCoro::Task<> recordPayment();
    // Asks first (a danger question); only a yes cancels.
    QCoro::Task<> confirmCancel();
    // The document with the store's name, address and phone from the settings and the supplier's
    // from its record. A failure is reported under "purchases.errorTitle".
    QCoro::Task<> printPurchase();

private:
    static QCoro::Task<bool> printWith(PrintDocument print, SettingsRepository settings,
        SupplierRepository suppliers, QList<PurchaseItem> lines, QHash<QString, QString> names,
        Purchase purchase);

    QPointer<PurchasesController> m_controller;
    AskPaymentAmount m_askAmount;
    PrintDocument m_print;
    SettingsRepository m_settings;
    SupplierRepository m_suppliers;
    ChangeReloader m_changes;
};

} // namespace zavod
