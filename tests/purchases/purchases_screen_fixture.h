#pragma once

#include "products/product.h"
#include "purchases/purchase.h"
#include "purchases/purchase_draft.h"
#include "purchases/purchase_repository.h"
#include "purchases/purchases_controller.h"
#include "purchases/supplier.h"
#include "purchases/supplier_repository.h"
#include "users/screens_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zavod::test {

// A fresh database with the start-up services, a recording notification sink, a scripted dialog
// service and a purchases controller (not yet opened), the first-run owner "admin" signed in.
// Products, variants, suppliers and stored purchases are written through their cores, without
// audit or events, so that only what a test does next announces anything.
class PurchasesScreenTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    PurchasesController& controller() { return *m_controller; }

    // Signs out whoever is signed in, then signs in as `username` (made with `createUser` and
    // `kPassword`, or "admin").
    User switchTo(const QString& username);

    Product addProduct(const QString& name, qint64 cost = 100, const std::optional<QString>& barcode = {},
        bool active = true);
    // A variant of `productId` (which then has variants).
    QString addVariant(const QString& productId, const QString& name, qint64 cost,
        const std::optional<QString>& barcode = {}, bool active = true, int position = 0);
    Supplier addSupplier(const QString& name);
    void deactivateSupplier(const QString& supplierId);

    // A purchase row written straight, without lines: `number`, recorded (received_at and
    // created_at) at `at`, the owner's.
    struct StoredPurchase {
        QString number;
        QDateTime at;
        std::optional<QString> supplierId{};
        qint64 total = 1000;
        qint64 paid = 0;
        QString status = QStringLiteral("received");
        std::optional<QString> invoiceRef{};
    };
    QString insertPurchase(const StoredPurchase& purchase);
    // `count` purchases numbered "PUR-20240101-0001" upwards, one minute apart from `start` on.
    QStringList insertPurchases(int count, const QDateTime& start,
        const std::optional<QString>& supplierId = {}, const QString& status = QStringLiteral("received"));

    // A recorded purchase through the repository's async form, paid `paid`.
    Purchase recordStored(const QString& productId, double qty, qint64 unitCost,
        const std::optional<QString>& supplierId, qint64 paid = 0);
    // A draft of one line per (product, qty, unit cost).
    static PurchaseDraft draftOf(
        const Product& product, double qty, qint64 unitCost, const std::optional<QString>& supplierId = {});

    // Every row a purchase write can touch, with the audit count: a refusal must leave it.
    ValueRows snapshot();
    ValueRows rows(const QString& sql, const SqlArgs& args = {});

    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();
    // The purchase numbers shown, in order.
    QStringList shownNumbers();

    PurchaseRepository purchases;
    SupplierRepository suppliers;
    User admin;

private:
    std::unique_ptr<PurchasesController> m_controller;
};

} // namespace zavod::test
