#pragma once

// What the till's parts share: the title of the checkout messages, the text of a failure shown
// without undoing what came before it, and one setting out of the settings map.
#include "core/errors.h"
#include "core/translations.h"

#include <QHash>
#include <QString>

#include <exception>
#include <optional>

namespace zavod::till {

using namespace Qt::StringLiterals;

inline QString checkoutTitle()
{
    return trKey(u"pos.notify.checkoutTitle"_s);
}

// The message of a failure that is shown without undoing what came before it.
inline QString failureMessage(const std::exception_ptr& failure, const QString& fallbackKey)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.message();
    } catch (...) {
        return trKey(fallbackKey);
    }
}

inline std::optional<QString> settingOf(const QHash<QString, QString>& settings, const QString& key)
{
    const auto found = settings.constFind(key);
    if (found == settings.cend()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace zavod::till
