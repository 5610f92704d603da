/*
 * Checks the typed opening cash as text without converting it. A missing text counts as blank;
 * signs and commas are refused, so "1,000" is invalid while "5." passes.
 */
#include "pos/opening_cash_validator.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<QString> openingCashValidator(const std::optional<QString>& text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return u"pos.enterCashFloat"_s;
    }
    static const QRegularExpression decimal(u"^(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!decimal.match(trimmed).hasMatch()) {
        return u"pos.invalidAmount"_s;
    }
    return std::nullopt;
}

} // namespace zavod
