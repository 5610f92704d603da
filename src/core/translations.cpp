/*
 * Finds interface texts by key in tables per language and fills in their parameters. The tables
 * are read from the JSON resources once, when the shared instance is first used; later only the
 * current language changes, announced by languageChanged. trOr, trWithFallback and trPlural go
 * through trKey and recognise a miss by getting the key itself back.
 */
#include "core/translations.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kResourceFolder = u":/assets/translations"_s;
const QStringList kLanguages{u"en"_s, u"ar"_s};

} // namespace

AppTranslations& AppTranslations::instance()
{
    static AppTranslations translations;
    return translations;
}

AppTranslations::AppTranslations()
    : m_tables(keys())
{
}

QMap<QString, TranslationTable> AppTranslations::keys()
{
    QMap<QString, TranslationTable> tables;
    // Both languages get a table up front, so they exist even when no file can be read.
    for (const QString& language : kLanguages) {
        tables.insert(language, {});
    }
    const QStringList files = QDir(kResourceFolder).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(kResourceFolder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << u"AppTranslations: cannot read "_s + name;
            // An unreadable or invalid file costs only its own texts; the loop goes on with the
            // others.
            continue;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isObject()) {
            qWarning().noquote() << u"AppTranslations: "_s + name + u" is not valid: "_s
                    + error.errorString();
            continue;
        }
        const QJsonObject area = doc.object();
        for (auto it = area.begin(); it != area.end(); ++it) {
            // Each entry maps a key to an object with one text per language. A value that is not
            // an object turns into an empty one here and adds nothing.
            const QJsonObject texts = it.value().toObject();
            for (const QString& language : kLanguages) {
                const QJsonValue text = texts.value(language);
                if (text.isString()) {
                    // insert replaces an earlier text, so when two files hold the same key, the
                    // later file name wins.
                    tables[language].insert(it.key(), text.toString());
                }
            }
        }
    }
    return tables;
}

const TranslationTable& AppTranslations::table(const QString& language) const
{
    // Static, because the function returns a reference that must stay valid after the call when
    // the language is unknown.
    static const TranslationTable empty;
    auto it = m_tables.constFind(language);
    return it == m_tables.constEnd() ? empty : *it;
}

void AppTranslations::setCurrentLanguage(const QString& language)
{
    if (language == m_language) {
        return;
    }
    // Stored before the signal goes out, so a receiver that looks up its texts again already gets
    // the new language.
    m_language = language;
    Q_EMIT languageChanged(language);
}

QString applyParams(QString text, const TrParams& params)
{
    // The match is on plain text, so a name that begins with another name has to come first in the
    // list: with "n" = 5 ahead of "name", "@name" would become "5ame".
    for (const auto& [name, value] : params) {
        text.replace(u'@' + name, value);
    }
    return text;
}

QString trKey(const QString& key, const TrParams& params)
{
    const AppTranslations& translations = AppTranslations::instance();
    const QString language = translations.currentLanguage();
    if (language.isEmpty()) {
        return key;
    }
    QString text = translations.table(language).value(key);
    // value() gives a null string for a key the table lacks, which sends the lookup on to English.
    if (text.isNull()) {
        text = translations.table(QString::fromUtf16(kFallbackLanguage)).value(key);
    }
    if (text.isNull()) {
        text = key;
    }
    return params.isEmpty() ? text : applyParams(text, params);
}

QString trOr(const QString& key, const QString& fallback)
{
    const QString text = trKey(key);
    return text == key ? fallback : text;
}

QString trWithFallback(const QString& key, const QString& englishFallback, const TrParams& params,
    const std::optional<QString>& requestLanguage)
{
    // Asks the request's table directly, without touching the current language. When the key is
    // not there, the lookup goes on through the interface language and English, and ends at
    // englishFallback.
    if (requestLanguage) {
        const QString text = AppTranslations::instance().table(*requestLanguage).value(key);
        if (!text.isNull()) {
            return applyParams(text, params);
        }
    }
    QString looked = trKey(key, params);
    if (looked != key) {
        return looked;
    }
    return applyParams(englishFallback, params);
}

QString pluralCategory(qint64 count, const QString& language)
{
    // On the unsigned magnitude: negating the most negative count overflows.
    const quint64 n = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    if (language != u"ar"_s) {
        return n == 1 ? u"one"_s : u"other"_s;
    }
    if (n == 0) {
        return u"zero"_s;
    }
    if (n == 1) {
        return u"one"_s;
    }
    if (n == 2) {
        return u"two"_s;
    }
    // Only the last two digits count from here on: 103 gives 3 and "few", 111 gives 11 and "many",
    // while 100, 101 and 102 give 0 to 2 and fall through to "other".
    const quint64 m = n % 100;
    if (m >= 3 && m <= 10) {
        return u"few"_s;
    }
    if (m >= 11 && m <= 99) {
        return u"many"_s;
    }
    return u"other"_s;
}

QString trPlural(
    const QString& stem, qint64 count, const TrParams& params, const std::optional<QString>& countText)
{
    const QString category = pluralCategory(count, AppTranslations::instance().currentLanguage());
    TrParams withCount;
    const QString countValue = countText.value_or(QString::number(count));
    bool replaced = false;
    // A "count" entry from the caller keeps its place in the order but takes countValue; without
    // one, the entry is added at the end.
    for (const auto& entry : params) {
        if (entry.first == u"count"_s) {
            withCount.append({entry.first, countValue});
            replaced = true;
        } else {
            withCount.append(entry);
        }
    }
    if (!replaced) {
        withCount.append({u"count"_s, countValue});
    }
    const QString key = stem + u'.' + category;
    QString text = trKey(key, withCount);
    if (text != key) {
        return text;
    }
    // For a count of 2 in Arabic, stem.two is tried first and stem.other here. If that is missing
    // too, the caller gets the key stem.other back.
    return trKey(stem + u".other"_s, withCount);
}

} // namespace zavod
