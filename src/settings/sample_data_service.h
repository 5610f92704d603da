#pragma once

#include "data/settings_repository.h"
#include "products/addon_repository.h"
#include "products/category_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"
#include "settings/sample_catalogue.h"
#include "settings/sample_data_import_record.h"
#include "settings/sample_data_repository.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

struct SampleDataImportResult {
    int products = 0; // created by the import
};

// Imports a built-in demo catalogue into the live one and removes what the imports made. An
// import writes its rows and its record in "demo_import_items" in one transaction, then one
// audit entry and the events, so a failure or a crash leaves either the whole activity recorded
// or nothing; the removal, also one transaction, works from that record. Owned by its
// controller; every operation copies what it needs, so a running one outlives its owner safely.
// UI thread only.
class SampleDataService {
public:
    explicit SampleDataService(DatabaseService& db = DatabaseService::instance());

    // ValidationException for an unknown key and for an activity already in the record; any
    // repository error with nothing written and the pictures stored for it deleted again.
    QCoro::Task<SampleDataImportResult> importActivity(QString key) const;
    // Removes what every recorded import made, then clears the record; zeros for none.
    QCoro::Task<SampleDataRemoveResult> removeActivity() const;
    QCoro::Task<QSet<QString>> importedActivities() const;
    // Recorded products that are still active.
    QCoro::Task<int> activeImportedProducts() const;
    QCoro::Task<SampleDataImportLog> readImportLog() const;
    // An empty log deletes the row; either way the settings event follows (no audit entry).
    QCoro::Task<> writeImportLog(SampleDataImportLog log) const;
    // The interface language when one is set, else the stored "locale" ("en" without one).
    QCoro::Task<QString> language() const;
    // "currency_decimal_places" when it is 0..4, else the decimals money is shown with now.
    QCoro::Task<int> currencyDecimals() const;

    // The repositories an operation works through; copied into each running operation.
    struct Repositories {
        ProductRepository products;
        VariantRepository variants;
        AddonRepository addons;
        CategoryRepository categories;
        SettingsRepository settings;
        SampleDataRepository sampleData;
    };

private:
    Repositories m_repos;
};

} // namespace zavod
