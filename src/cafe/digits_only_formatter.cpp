/*
 * Reduces edited text to ASCII digits, with validate() rewriting the field through format().
 */
#include "cafe/digits_only_formatter.h"

#include "core/text_normalize.h"

namespace zavod {

std::optional<QString> DigitsOnlyFormatter::format(const QString& edited)
{
    QString cleaned = digitsOnly(edited);
    if (cleaned == edited) {
        return std::nullopt;
    }
    return cleaned;
}

QValidator::State DigitsOnlyFormatter::validate(QString& input, int& pos) const
{
    if (const std::optional<QString> cleaned = format(input)) {
        input = *cleaned;
        pos = static_cast<int>(input.size());
    }
    // Empty text is Acceptable too, so a required PIN needs its own check.
    return Acceptable;
}

} // namespace zavod
