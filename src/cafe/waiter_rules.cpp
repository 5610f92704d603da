/*
 * Checks and normalises what is typed for a waiter account and builds the messages used when a
 * value is refused. The user name and full name come back cleaned, while the password and PIN
 * checks return nothing and throw. A typed PIN has to go through normalizePinInput before
 * validateWaiterPin, because that check accepts ASCII digits only. No state is kept between calls.
 */
#include "cafe/waiter_rules.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString validateWaiterUsername(const QString& text)
{
    QString name = normalizeUsername(text);
    if (!isValidUsername(name)) {
        throw ValidationException(usernameRuleMessage());
    }
    return name;
}

QString validateWaiterName(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationException(
            trWithFallback(u"waiters.error.nameRequired"_s, u"Enter the waiter's name."_s));
    }
    return trimmed;
}

void validateWaiterPassword(const QString& password)
{
    // Counts code points rather than UTF-16 units: two emoji can fill four units, yet they count
    // as 2 and are refused.
    if (password.toUcs4().size() < kMinWaiterPasswordLength) {
        throw ValidationException(trWithFallback(u"waiters.error.passwordShort"_s,
            u"The password needs at least @min characters."_s,
            {{u"min"_s, QString::number(kMinWaiterPasswordLength)}}));
    }
}

std::optional<QString> normalizePinInput(const std::optional<QString>& text)
{
    // Missing and blank input both end up empty here. The length is left to validateWaiterPin, so
    // "12" passes through unchanged.
    const QString pin = normalizeDigits(text.value_or(QString()).trimmed());
    if (pin.isEmpty()) {
        return std::nullopt;
    }
    return pin;
}

bool isValidPin(const QString& pin)
{
    if (pin.size() < kMinPinDigits || pin.size() > kMaxPinDigits) {
        return false;
    }
    // Compares with the ASCII range because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : pin) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

void validateWaiterPin(const QString& pin)
{
    if (!isValidPin(pin)) {
        throw ValidationException(
            trWithFallback(u"waiters.error.pinFormat"_s, u"The PIN must be @min–@max digits."_s,
                {{u"min"_s, QString::number(kMinPinDigits)}, {u"max"_s, QString::number(kMaxPinDigits)}}));
    }
}

QString waiterUsernameTakenMessage(const QString& username)
{
    return trWithFallback(u"waiters.error.usernameTaken"_s,
        u"The username \"@username\" is already used by another waiter."_s, {{u"username"_s, username}});
}

QString waiterPinTakenMessage()
{
    return trWithFallback(u"waiters.error.pinTaken"_s, u"This PIN is already used by another waiter."_s);
}

QString waiterPinInactiveMessage()
{
    return trWithFallback(
        u"waiters.error.pinInactive"_s, u"Enable this account first, then give it a PIN."_s);
}

bool pinHashesEqual(const QString& a, const QString& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // OR keeps every differing bit, so one mismatch, such as 'a' ^ 'b' = 3, leaves the result
        // non-zero to the end.
        difference |= static_cast<char16_t>(a[i].unicode() ^ b[i].unicode());
    }
    return difference == 0;
}

QCoro::Task<QString> hashWaiterPassword(QString password)
{
    co_return co_await runOnWorker([password] { return hashSecret(password); });
}

} // namespace zavod
