#pragma once

#include "products/product.h"
#include "purchases/purchase.h"
#include "purchases/supplier.h"
#include "purchases/supplier_repository.h"
#include "purchases/suppliers_controller.h"
#include "users/screens_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

// A fresh database with the start-up services, a recording notification sink, a scripted dialog
// service and a suppliers controller (not yet opened), signed in as the first-run owner "admin";
// "cathy" is a cashier, who may not manage suppliers. Suppliers, their entries and purchases are
// written through the repositories' cores.
class SuppliersScreenTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    SuppliersController& controller() { return *m_controller; }
    // Signs out whoever is signed in, then signs in as `username`.
    User switchTo(const QString& username);

    // A supplier owed `owed` through one "purchase_credit" entry without a purchase.
    Supplier addSupplier(
        const QString& name, const std::optional<QString>& phone = std::nullopt, qint64 owed = 0);
    // A received purchase of `total` with `paid` paid, received at `receivedAt` (now by default),
    // cancelled afterwards when asked. Its unpaid part goes on the supplier's account.
    Purchase addPurchase(const QString& supplierId, qint64 total, qint64 paid = 0,
        const std::optional<QDateTime>& receivedAt = std::nullopt, bool cancelled = false,
        const std::optional<QString>& invoiceRef = std::nullopt);
    // Books `amount` on the account (signed; "purchase_credit" when above 0, else "payment").
    void book(const QString& supplierId, qint64 amount);
    Supplier stored(const QString& id);
    // The supplier's entries in the order they were written.
    QList<SupplierTransaction> entriesOf(const QString& supplierId);
    qsizetype rowCount(const QString& table);
    // Runs `sql` straight on the database.
    void execute(const QString& sql);

    // Opens the controller and waits for its first page.
    void openAndLoad();
    // Lets the debounced events reach the controller and its reload finish.
    void settle();
    QStringList listedNames();

    SupplierRepository suppliers;
    User admin;
    User cathy;
    Product product;

private:
    std::unique_ptr<SuppliersController> m_controller;
};

} // namespace zavod::test
