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
    // A journal row written as it stands (no stock change), for list tests.
    QString addMovement(const QString& productId, const QString& type, const QDateTime& createdAt,
        std::optional<QString> variantId = std::nullopt);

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
