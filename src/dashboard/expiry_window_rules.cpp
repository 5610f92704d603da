/*
 * Checks the number of days typed for a custom window. Parsing and validation share one function,
 * so a text passes validation exactly when it yields a number.
 */
#include "dashboard/expiry_window_rules.h"

#include "core/translations.h"
#include "products/expiry.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<int> parseExpiryDays(const QString& text)
{
    const QString trimmed = text.trimmed();
    // ASCII digits only: toInt would also take a sign, and the field types no other digits.
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    if (!digits.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    // Nine digits at most always fit an int, so the conversion cannot overflow. Leading zeros are
    // accepted: "007" gives 7, while "0" and "366" match the pattern but fail the bounds.
    const int days = trimmed.toInt();
    if (days < kMinExpiryWarningDays || days > kMaxExpiryWarningDays) {
        return std::nullopt;
    }
    return days;
}

std::optional<QString> validateExpiryDays(const QString& text)
{
    if (parseExpiryDays(text)) {
        return std::nullopt;
    }
    return trKey(u"expiry.dashboard.customInvalid"_s,
        {{u"min"_s, QString::number(kMinExpiryWarningDays)},
            {u"max"_s, QString::number(kMaxExpiryWarningDays)}});
}

} // namespace zavod
