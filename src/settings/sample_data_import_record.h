#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// What one demo import created or switched back on, so that the removal can undo exactly that.
struct SampleDataImportRecord {
    QStringList products; // ids, in import order
    std::optional<QString> category;
    bool categoryCreated = false;
    bool categoryReactivated = false;
    QStringList images; // stored picture names of the created products
    QStringList addonGroups; // ids of the groups the import created
    QStringList addonGroupsReactivated;
    std::optional<QString> importedAt; // UTC ISO-8601

    bool operator==(const SampleDataImportRecord&) const = default;
};

// Activity key → its record.
using SampleDataImportLog = QMap<QString, SampleDataImportRecord>;

// The app_settings key that holds the log.
inline constexpr char16_t kSampleDataImportKey[] = u"demo_import_items";

// {"v": 2, "activities": {key: record}}, compact.
QString sampleImportLogToJson(const SampleDataImportLog& log);
// Forgiving: damaged text or a value of the wrong shape gives an empty log; entries that are not
// objects are skipped; lists keep their text elements; a flag is true only when exactly true.
SampleDataImportLog sampleImportLogFromJson(const QString& text);

} // namespace zavod
