#pragma once

#include "core/notification_sink.h"
#include "inventory/inventory_controller.h"
#include "inventory/stock_item.h"
#include "products/product.h"
#include "support/recording_notification_sink.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace zavod::test {

// A fresh database with the start-up services (bus, session, audit), a recording notification
// sink, English texts and an inventory controller that is not yet opened. Products and variants
// are written straight through the cores, without audit entries or events.
class InventoryTest : public UsersTest {
public:
    void SetUp() override;
    void TearDown() override;

    User signInAsOwner();
    // A cashier: signed in, but without manageInventory.
    User signInAsCashier();

    Product addProduct(const QString& name, double stock = 0, std::optional<QString> barcode = std::nullopt);
    // A variant of `productId`, which gets has_variants = 1; the product's stock is rederived.
    QString addVariant(const QString& productId, const QString& name, double stock, bool active = true,
        std::optional<QString> barcode = std::nullopt);
    void setProductColumns(const QString& productId, const QVariantMap& values);
    QString addCategory(const QString& name, bool active = true);
    void setCategory(const QString& productId, const QString& categoryId);
    // A journal row written as it stands (no stock change), for list tests.
    QString addMovement(const QString& productId, const QString& type, const QDateTime& createdAt,
        std::optional<QString> variantId = std::nullopt);

    // Suppliers and purchases as rows, for the valuation and the low-stock hints.
    using PurchaseLine = std::pair<QString, std::optional<QString>>; // product id, variant id
    QString addSupplier(const QString& name);
    // A purchase of the initial owner; no supplier for a cash purchase.
    QString addPurchase(std::optional<QString> supplierId, const QDateTime& receivedAt,
        const QList<PurchaseLine>& lines, const QString& status = QStringLiteral("received"));
    void setVariantColumns(const QString& variantId, const QVariantMap& values);
    // A product without variants with these figures (any stock, negative too), with no event.
    QString addPriced(const QString& name, qint64 cost, qint64 price, double stock, double threshold = 0);

    // The stock_items row of a product or variant.
    StockItem item(const QString& productId, std::optional<QString> variantId = std::nullopt);
    double stockOf(const QString& productId, std::optional<QString> variantId = std::nullopt);

    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});
    int movementCount();
    int auditCount(const QString& action);

    QList<Notification> notifications() const { return m_sink->shown; }
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }

    InventoryController& controller() { return *m_controller; }

private:
    RecordingNotificationSink* m_sink = nullptr;
    std::unique_ptr<InventoryController> m_controller;
};

} // namespace zavod::test
