/*
 * Keeps the interface language in three places: the stored setting, the observable code and the
 * translations. Every code passes through normalizeLanguage() first, so only supported ones reach
 * them.
 */
#include "settings/locale_service.h"

#include "core/change_event_bus.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

const QStringList& supportedLanguages()
{
    static const QStringList languages{u"en"_s, u"ar"_s};
    return languages;
}

bool isSupportedLanguage(const QString& code)
{
    return supportedLanguages().contains(code);
}

QString normalizeLanguage(const QString& code)
{
    return isSupportedLanguage(code) ? code : u"en"_s;
}

LocaleService::LocaleService() = default;

QCoro::Task<LocaleService*> LocaleService::init()
{
    const QString stored = co_await m_settings.getOr(u"locale"_s, u"en"_s);
    // A stored "fr" becomes "en" here, but the setting itself is not rewritten.
    languageCode = normalizeLanguage(stored);
    AppTranslations::instance().setCurrentLanguage(languageCode.value());
    co_return this;
}

QCoro::Task<> LocaleService::setLanguage(QString code)
{
    const QString language = normalizeLanguage(code);
    // Compared after normalising, so an unsupported code does nothing while English is active.
    if (language == languageCode.value()) {
        co_return;
    }
    languageCode = language;
    co_await m_settings.set(u"locale"_s, language);
    AppTranslations::instance().setCurrentLanguage(language);
    // Sent last, so listeners find the new language already stored and in use.
    emitDataChange(DataDomain::settings, u"settings.update"_s, u"locale"_s);
}

} // namespace zavod
