#pragma once

#include "data/settings_repository.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// The interface languages, in order.
const QStringList& supportedLanguages();
bool isSupportedLanguage(const QString& code);
// The code when it is supported, else "en".
QString normalizeLanguage(const QString& code);

// Holds and switches the interface language. Long-lived; UI thread only.
class LocaleService : public QObject {
    Q_OBJECT
public:
    LocaleService();

    // Reads "locale" (default "en") and switches the interface to it.
    QCoro::Task<LocaleService*> init();

    // Stores and switches to `code` (normalised); the same code as now does nothing. A failed
    // write leaves the observable code changed and the interface language as it was.
    QCoro::Task<> setLanguage(QString code);

    QProperty<QString> languageCode{QStringLiteral("en")};

private:
    SettingsRepository m_settings;
};

} // namespace zavod
