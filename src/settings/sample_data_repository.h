#pragma once

#include "data/base_repository.h"
#include "settings/sample_data_import_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What a removal did, for the audit entry and the notification, and the pictures it freed.
struct SampleDataRemoveResult {
    int productsDeleted = 0;
    int productsDeactivated = 0;
    int categoriesDeleted = 0;
    int categoriesDeactivated = 0;
    int groupsDeleted = 0;
    int groupsDeactivated = 0;
    QStringList images; // to delete once the rows are gone

    bool operator==(const SampleDataRemoveResult&) const = default;
};

// What an import is given, read before its transaction: the activity, the language and decimals
// its names and prices take, the stock note, today's local date, the picture already stored for
// each of the activity's products (by index) and the refusal text of a repeated import.
struct SampleImportPlan {
    QString key;
    bool arabic = false;
    int decimals = 2;
    QString stockNote;
    QDate today;
    QList<std::optional<QString>> pictures;
    QString alreadyImportedMessage;
};

// What an import wrote: its record (as stored in the log) and the counts its audit entry names.
struct SampleImportOutcome {
    SampleDataImportRecord record;
    int variants = 0;
    int groupsCreated = 0;
};

// A row found by its exact name: its id and whether it is active.
struct NamedRow {
    QString id;
    bool isActive = true;
};

// The database side of the demo data: the barcode search, the name look-ups of an import, the
// record of what imports made and the removal of what they created. Cores run on the database thread (the
// removal inside the caller's transaction); the removal's async form runs one transaction, then its audit
// entry and events. No state.
class SampleDataRepository : public BaseRepository {
public:
    static constexpr int kCountChunk = 500;

    using BaseRepository::BaseRepository;

    // --- reads: database thread ---
    // Any product or variant, active or not, holding the code; one query.
    static bool barcodeExistsAnywhere(Connection& c, const QString& code);
    // "2999", the activity, the product index, a counter 0000..9999 and the check digit: the first
    // free one. ConflictException "No free demo barcode left" when all are taken.
    static QString nextDemoBarcode(Connection& c, int activityNumber, int productIndex);
    // "2999", the activity, 50 + the product index, the variant index, a try 00..99 and the check
    // digit: the first free one; none when all are taken or the indexes leave the two digits.
    static std::optional<QString> nextFreeSampleBarcode(
        Connection& c, int activityNumber, int productIndex, int variantIndex);
    // The first category whose trimmed name is exactly `name` (letter case counts), active or not.
    static std::optional<NamedRow> findCategoryByName(Connection& c, const QString& name);
    // The first add-on group named exactly `name`, active or not.
    static std::optional<NamedRow> findAddonGroupByName(Connection& c, const QString& name);
    // `nextFreeSampleBarcode` of each of a product's first `variantCount` variants, in their order.
    static QList<std::optional<QString>> nextFreeSampleBarcodes(
        Connection& c, int activityNumber, int productIndex, int variantCount);
    // How many of the ids are active products, counted in chunks of 500.
    static int countActiveProducts(Connection& c, const QStringList& ids);

    // --- the import log: the app_settings row "demo_import_items", outside any transaction ---
    // Stores `json` as the row's value; an empty text deletes the row.
    static void writeImportLog(Connection& c, const QString& json, const QString& now);

    // --- write cores: inside the caller's transaction; rows only ---
    // The whole import of the plan's activity and its record in the import log, through the
    // catalogue's write cores: a failure anywhere leaves nothing. ValidationException with the
    // plan's message when the log already holds the activity, or for an unknown activity.
    static SampleImportOutcome importActivity(
        Connection& tx, const SampleImportPlan& plan, const Actor& actor, const QString& now);
    // Deletes what no sale, return, purchase, stock count, held order or café order line refers
    // to and deactivates the rest; categories and add-on groups only when the import made or
    // reactivated them.
    static SampleDataRemoveResult removeImported(
        Connection& tx, const QList<SampleDataImportRecord>& records, const Actor& actor, QString now);

    // --- jobs ---
    QCoro::Task<QString> nextDemoBarcode(int activityNumber, int productIndex) const;
    QCoro::Task<QList<std::optional<QString>>> nextFreeSampleBarcodes(
        int activityNumber, int productIndex, int variantCount) const;
    QCoro::Task<std::optional<NamedRow>> findCategoryByName(QString name) const;
    QCoro::Task<std::optional<NamedRow>> findAddonGroupByName(QString name) const;
    QCoro::Task<int> countActiveProducts(QStringList ids) const;
    // One job, then the settings event for the key; no audit entry. An empty log deletes the row.
    QCoro::Task<> writeImportLog(SampleDataImportLog log) const;
    // One transaction, then the audit entry "demo_data.import" with the counts and the products,
    // stock, categories and settings events.
    QCoro::Task<SampleImportOutcome> importActivity(SampleImportPlan plan) const;
    // One transaction that also clears the import log, then the audit entry "demo_data.remove"
    // with the six counts and the products, stock, categories and settings events.
    QCoro::Task<SampleDataRemoveResult> removeImported(QList<SampleDataImportRecord> records) const;
};

} // namespace zavod
