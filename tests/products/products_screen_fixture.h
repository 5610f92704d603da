#pragma once

#include "core/notification_sink.h"
#include "products/product.h"
#include "products/products_controller.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"
#include "support/users_fixture.h"
#include "support/wait_for.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

// A fresh pos.db with the services of start-up, a recording notification sink, a scripted dialog
// service, the English texts and a products controller (not opened). Products and categories
// are written through the cores, without audit entries or events.
class ProductsScreenTest : public UsersTest {
public:
    void SetUp() override;
    void TearDown() override;

    ProductsController& controller() { return *m_controller; }

    User signInAsOwner();
    User signInAsCashier();

    Product addProduct(const QString& name, double stock = 10, std::optional<QString> barcode = std::nullopt,
        std::optional<QDate> expiry = std::nullopt, bool active = true,
        std::optional<QString> categoryId = std::nullopt);
    Category addCategory(const QString& name);
    // A variant row of `productId` (which gets has_variants = 1).
    QString addVariant(const QString& productId, const QString& name, double stock, qint64 cost = 50,
        std::optional<QString> barcode = std::nullopt, int position = 0);

    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});

    // Opens the controller and waits until the first catalogue page has been read.
    void openAndLoad(const QVariantMap& arguments = {});
    // Waits for the running loads to end.
    void settle();
    QStringList shownNames() const;

    QList<Notification> notifications() const { return m_sink->shown; }
    Notification lastNotification() const;
    void clearNotifications() { m_sink->shown.clear(); }
    ScriptedDialogService& dialogs() { return *m_dialogs; }

    static QDate today();

protected:
    std::unique_ptr<ProductsController> m_controller;

private:
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
};

} // namespace zavod::test
