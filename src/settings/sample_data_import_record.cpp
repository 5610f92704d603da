/*
 * Turns the log of demo imports into the JSON text kept as one settings value, and back. Writing
 * goes from the map through recordToJson into a root object; reading takes the reverse path
 * through recordFromJson and checks the shape at each level. The key names are spelled out on both
 * sides, so a renamed key has to change in recordToJson and recordFromJson together. The functions
 * hold no state and touch no database.
 */
#include "settings/sample_data_import_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QJsonArray textArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts) {
        array.append(text);
    }
    return array;
}

// A missing key or a value that is not an array ends as an empty list, because toArray() then
// gives an empty array. ["a", 5, "b"] comes back as a, b.
QStringList textsOf(const QJsonValue& value)
{
    QStringList texts;
    const QJsonArray array = value.toArray();
    for (const auto& element : array) {
        if (element.isString()) {
            texts.append(element.toString());
        }
    }
    return texts;
}

QJsonObject recordToJson(const SampleDataImportRecord& record)
{
    // An absent optional is written as null, so its key is there either way; recordFromJson takes
    // null and a missing key alike.
    return QJsonObject{
        {u"products"_s, textArray(record.products)},
        {u"category"_s, record.category ? QJsonValue(*record.category) : QJsonValue(QJsonValue::Null)},
        {u"categoryCreated"_s, record.categoryCreated},
        {u"categoryReactivated"_s, record.categoryReactivated},
        {u"images"_s, textArray(record.images)},
        {u"addonGroups"_s, textArray(record.addonGroups)},
        {u"addonGroupsReactivated"_s, textArray(record.addonGroupsReactivated)},
        {u"importedAt"_s, record.importedAt ? QJsonValue(*record.importedAt) : QJsonValue(QJsonValue::Null)},
    };
}

SampleDataImportRecord recordFromJson(const QJsonObject& object)
{
    SampleDataImportRecord record;
    record.products = textsOf(object.value(u"products"_s));
    if (const QJsonValue category = object.value(u"category"_s); category.isString()) {
        record.category = category.toString();
    }
    // The two flags decide whether a removal may touch the category, so a damaged one, such as 1
    // or "true", reads as false and gives the removal no claim on it.
    record.categoryCreated = object.value(u"categoryCreated"_s) == QJsonValue(true);
    record.categoryReactivated = object.value(u"categoryReactivated"_s) == QJsonValue(true);
    record.images = textsOf(object.value(u"images"_s));
    record.addonGroups = textsOf(object.value(u"addonGroups"_s));
    record.addonGroupsReactivated = textsOf(object.value(u"addonGroupsReactivated"_s));
    if (const QJsonValue at = object.value(u"importedAt"_s); at.isString()) {
        record.importedAt = at.toString();
    }
    return record;
}

} // namespace

QString sampleImportLogToJson(const SampleDataImportLog& log)
{
    QJsonObject activities;
    for (auto it = log.constBegin(); it != log.constEnd(); ++it) {
        activities.insert(it.key(), recordToJson(it.value()));
    }
    const QJsonObject root{{u"v"_s, 2}, {u"activities"_s, activities}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

SampleDataImportLog sampleImportLogFromJson(const QString& text)
{
    SampleDataImportLog log;
    // Text that does not parse gives a null document, for which isObject() is false.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) {
        return log;
    }
    const QJsonValue activities = document.object().value(u"activities"_s);
    if (!activities.isObject()) {
        return log;
    }
    const QJsonObject entries = activities.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (it.value().isObject()) {
            log.insert(it.key(), recordFromJson(it.value().toObject()));
        }
    }
    return log;
}

} // namespace zavod
