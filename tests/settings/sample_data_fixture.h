#pragma once

#include "products/product.h"
#include "products/product_image_service.h"
#include "sales/sales_fixture.h"
#include "settings/sample_data_service.h"
#include "support/recording_notification_sink.h"
#include "support/scripted_dialog_service.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace zavod::test {

// A fresh database with the start-up services, the picture store, a recording notification sink
// and a scripted dialog service, in English with two currency decimals. Sales come from the sales
// fixture, so a demo product can be sold for real.
class SampleDataTest : public SalesTest {
public:
    void SetUp() override;
    void TearDown() override;

    SampleDataService service;

    ProductImageService& images() { return *m_images; }
    QList<Notification> notifications() const { return m_sink->shown; }
    ScriptedDialogService& dialogs() { return *m_dialogs; }

    SampleDataImportResult importActivity(const QString& key);
    SampleDataImportLog importLog();
    // The product named so, active or not.
    std::optional<Product> productNamed(const QString& name);
    // One sale line of the product (its first active variant when it has variants), paid in cash.
    void sell(const Product& product);
    // Products whose stock is not the sum of their journal rows, or whose variants' stocks are not
    // theirs: empty when the invariant holds.
    QStringList stockMismatches();
    bool pictureStored(const QString& name) const;
    static QDate today();

private:
    ProductImageService* m_images = nullptr;
    RecordingNotificationSink* m_sink = nullptr;
    ScriptedDialogService* m_dialogs = nullptr;
};

} // namespace zavod::test
