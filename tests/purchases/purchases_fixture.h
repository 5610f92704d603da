#pragma once

#include "products/product.h"
#include "purchases/purchase_repository.h"
#include "purchases/supplier_repository.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zavod::test {

// Every row a purchase or a supplier write can touch, and the audit entries: a refused write must
// leave it unchanged.
struct PurchaseTables {
    QList<ValueRows> tables;
    int auditEntries = 0;

    bool operator==(const PurchaseTables&) const = default;
};

// A fresh database with the session, audit and bus services, nobody signed in, and the purchase
// and supplier repositories. Products, variants and suppliers are written through their cores.
class PurchasesTest : public UsersTest {
public:
    void SetUp() override;

    Product addProduct(const QString& name, double stock, qint64 cost = 100);
    // A variant of `productId` (which then has variants) with its own stock and prices.
    QString addVariant(const QString& productId, const QString& name, double stock, qint64 salePrice,
        qint64 costPrice, bool active = true, int position = 0);
    Supplier addSupplier(const QString& name, const std::optional<QString>& phone = std::nullopt);
    // Sells `qty` of the product or variant through the one stock change, negatives allowed.
    void sell(const QString& productId, double qty, const std::optional<QString>& variantId = std::nullopt);
    // Sets the stored balance straight, without an entry: for ledger states from older data.
    void setBalance(const QString& supplierId, qint64 balance);

    // A line of `qty` × `unitCost` with its total rounded half away from zero.
    static PurchaseItem line(const QString& productId, double qty, qint64 unitCost,
        const std::optional<QString>& variantId = std::nullopt,
        const std::optional<QString>& variantName = std::nullopt);
    // A purchase over `lines` (subtotal = their totals, no discount, total = subtotal) by the owner.
    Purchase purchaseOf(
        const QList<PurchaseItem>& lines, const std::optional<QString>& supplierId, qint64 paid = 0) const;

    // The async form.
    Purchase create(const QList<PurchaseItem>& lines, const Purchase& purchase);
    // The core in its own transaction at `time`, without audit or events.
    CreatedPurchase createAt(
        const QList<PurchaseItem>& lines, const Purchase& purchase, const QDateTime& time);
    // Rows written straight into purchases (no lines) with the given numbers.
    void insertRawPurchases(const QStringList& numbers);

    PurchaseTables tables();
    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});
    double stockOf(const QString& productId);
    qint64 productCost(const QString& productId);
    qint64 balanceOf(const QString& supplierId);
    // The supplier's entries in the order they were written.
    ValueRows entriesOf(const QString& supplierId);
    // The recorded events other than the audit trail's own.
    QList<DataChangeEvent> changeEvents() const;

    PurchaseRepository purchases;
    SupplierRepository suppliers;
    QString ownerId;
};

// The message of the exception of type E that `run` throws; fails the test when it throws none.
template <typename E> QString refusalOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const E& e) {
        return e.message();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace zavod::test
