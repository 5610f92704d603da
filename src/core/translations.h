#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace zavod {

// "@name" parameters, applied one entry after the other in this order.
using TrParams = QList<std::pair<QString, QString>>;
using TranslationTable = QHash<QString, QString>;

// The English and Arabic tables and the current interface language. The tables are merged from
// one data file per area of the program (Qt resources under :/assets/translations, merged in file
// name order) and never change once loaded. UI thread only.
class AppTranslations : public QObject {
    Q_OBJECT
public:
    static AppTranslations& instance();

    // "en" and "ar", each merged anew from the area files.
    static QMap<QString, TranslationTable> keys();

    const TranslationTable& table(const QString& language) const;
    // Empty until the root application sets it: lookups then return the key itself.
    QString currentLanguage() const { return m_language; }
    void setCurrentLanguage(const QString& language);

Q_SIGNALS:
    void languageChanged(const QString& language);

private:
    AppTranslations();

    QMap<QString, TranslationTable> m_tables;
    QString m_language;
};

inline constexpr char16_t kFallbackLanguage[] = u"en";

// Replaces every "@" + name by its value, for each entry in order.
QString applyParams(QString text, const TrParams& params);

// The text of `key` in the current language, else in English, else the key itself.
QString trKey(const QString& key, const TrParams& params = {});

// The translation, or `fallback` unchanged when no table holds the key.
QString trOr(const QString& key, const QString& fallback);

// For work done on behalf of a phone: `requestLanguage` is the language of the phone's request
// and wins when its table holds the key. It is passed explicitly through asynchronous code,
// because a request handler may resume on the UI thread between other work.
QString trWithFallback(const QString& key, const QString& englishFallback, const TrParams& params = {},
    const std::optional<QString>& requestLanguage = std::nullopt);

// stem + "." + the plural category of `count` in the interface language, with "@count" set to
// `countText` or the count's decimal digits; falls back to stem + ".other".
QString trPlural(const QString& stem, qint64 count, const TrParams& params = {},
    const std::optional<QString>& countText = std::nullopt);

// "zero", "one", "two", "few", "many" or "other" (Arabic rules for "ar", English for the rest).
QString pluralCategory(qint64 count, const QString& language);

} // namespace zavod
