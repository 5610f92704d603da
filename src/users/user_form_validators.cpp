/*
 * Turns the checks of the core validators and the password meter into translated messages for the
 * account forms. The core checks give a result that tests true when something is wrong, so
 * `!validate…(text)` here means the text passed. The checks run from the most basic to the most
 * specific, and the first failure supplies the one message shown.
 */
#include "users/user_form_validators.h"

#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "users/password_strength.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFullNameMax = 120;
constexpr int kPasswordMin = 6;

} // namespace

std::optional<QString> validateUserFieldRequired(const QString& text, const QString& fieldName)
{
    if (!validateRequired(text)) {
        return std::nullopt;
    }
    return trKey(u"users.fieldRequired"_s, {{u"field"_s, fieldName}});
}

std::optional<QString> validateUsernameInput(const QString& text)
{
    // Asked first, so that an empty field is reported as missing and not as breaking the name
    // rule.
    if (std::optional<QString> missing = validateUserFieldRequired(text, trKey(u"users.fieldUsername"_s))) {
        return missing;
    }
    return validateUsernameField(text);
}

std::optional<QString> validateFullName(const QString& text)
{
    const QString field = trKey(u"users.fieldFullName"_s);
    if (std::optional<QString> missing = validateUserFieldRequired(text, field)) {
        return missing;
    }
    if (!validateMaxLength(text, kFullNameMax)) {
        return std::nullopt;
    }
    return trKey(u"users.fieldMaxLength"_s, {{u"field"_s, field}, {u"max"_s, QString::number(kFullNameMax)}});
}

std::optional<QString> validateNewPassword(const QString& text, const std::optional<QString>& fieldName)
{
    const QString field = fieldName.value_or(trKey(u"users.fieldPassword"_s));
    if (text.isEmpty()) {
        return trKey(u"users.fieldRequired"_s, {{u"field"_s, field}});
    }
    // "abc" has 3 units and gets the length message; a text of 6 or more goes on to the strength
    // test.
    if (text.size() < kPasswordMin) {
        return trKey(
            u"users.fieldMinLength"_s, {{u"field"_s, field}, {u"min"_s, QString::number(kPasswordMin)}});
    }
    if (passwordStrengthOf(text) == PasswordStrength::weak) {
        return trKey(u"users.fieldTooWeak"_s, {{u"field"_s, field}});
    }
    return std::nullopt;
}

std::optional<QString> validatePasswordConfirmation(const QString& confirmation, const QString& password)
{
    // Two empty texts match, so a blank form gets its password message from
    // `validateNewPassword()` alone.
    if (confirmation == password) {
        return std::nullopt;
    }
    return trKey(u"users.passwordsDoNotMatch"_s);
}

std::optional<QString> validatePin(const QString& text)
{
    // The anchors make the whole text count: "12345" passes and "1234567" fails, where an
    // unanchored pattern would accept its first six digits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[0-9]{4,6}"_s));
    if (text.isEmpty() || pattern.match(normalizeDigits(text)).hasMatch()) {
        return std::nullopt;
    }
    return trKey(u"users.pinRule"_s);
}

std::optional<QString> validateOptionalPhone(const QString& text)
{
    // Blanks alone count as nothing entered; any other text is checked as typed.
    if (text.trimmed().isEmpty() || !validatePhone(text)) {
        return std::nullopt;
    }
    return trKey(u"users.phoneInvalid"_s);
}

std::optional<QString> validateOptionalEmail(const QString& text)
{
    if (text.trimmed().isEmpty() || !validateEmail(text)) {
        return std::nullopt;
    }
    return trKey(u"users.emailInvalid"_s);
}

} // namespace zavod
