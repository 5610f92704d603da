/*
 * Checks form text and turns a failure into a translated message. The format checks pass text that
 * is blank once trimmed, so a mandatory field needs `validateRequired` beside them. They trim
 * first, some also normalise digits or the user name, and then match a whole-text pattern compiled
 * on first use. `requireMaxLength` differs: it throws instead of returning a message and measures
 * the text untrimmed.
 */
#include "core/validators.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Every pattern here must match the whole text; `anchoredPattern` also refuses a trailing
// line break, which a bare "$" would let through.
QRegularExpression wholeText(
    const QString& pattern, QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    // `anchoredPattern` also groups the pattern, so both branches of an alternation such as the
    // one in `validateAmount` are held to the whole text.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

bool matchesWhole(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

// An optional field: empty passes, anything else must have the shape of `pattern`.
std::optional<QString> shapeMessage(
    const QString& value, const QRegularExpression& pattern, const QString& key, const QString& fallback)
{
    if (value.isEmpty() || matchesWhole(pattern, value)) {
        return std::nullopt;
    }
    return trOr(key, fallback);
}

qsizetype codePointCount(const QString& text)
{
    // The UTF-16 size would count an emoji outside the basic plane twice; UCS-4 has one element
    // per code point. Combining marks still count separately.
    return QStringView(text).toUcs4().size();
}

} // namespace

QString validationMessage(const QString& label, const QString& rule, const QString& fallbackWithField,
    const QString& genericFallback, const TrParams& params)
{
    const QString trimmedLabel = label.trimmed();
    QString message;
    if (!trimmedLabel.isEmpty()) {
        message = trOr(u"core.validation."_s + rule, fallbackWithField);
        message.replace(u"@field"_s, trimmedLabel);
    } else {
        message = trOr(u"core.validation."_s + rule + u"Generic"_s, genericFallback);
    }
    // With the fallback wording, label " Name " and a maximum of 40, the text is "Name must be at
    // most @max characters" before this step and "Name must be at most 40 characters" after it.
    return applyParams(message, params);
}

std::optional<QString> validateRequired(const QString& text, const QString& label)
{
    if (!text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return validationMessage(label, u"required"_s, u"@field is required"_s, u"This field is required"_s);
}

std::optional<QString> validateAmount(const QString& text, const QString& label)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The currency symbol goes first and the Arabic decimal separator counts as a point, as in
    // `parseMoney`: a symbol such as "ر.س" would otherwise leave a stray "." behind.
    QString amount = normalizeDigits(trimmed);
    if (const QString symbol = currentMoneySettings().symbol; !symbol.isEmpty()) {
        amount.remove(symbol);
    }
    amount.replace(u'\u066B', u'.');
    QString kept;
    // Keeps ASCII digits, points and minus signs: "1,234.50" becomes "1234.50" and passes, while
    // "abc" becomes empty and "1.2.3" keeps both points, so the pattern refuses them.
    for (const QChar c : amount) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-') {
            kept += c;
        }
    }
    // A point needs a digit after it but none before: "-.5" and "12" pass, "12." and "-" do not.
    static const QRegularExpression pattern = wholeText(u"-?([0-9]+(\\.[0-9]+)?|\\.[0-9]+)"_s);
    if (matchesWhole(pattern, kept)) {
        return std::nullopt;
    }
    return validationMessage(
        label, u"amount"_s, u"@field must be a valid amount"_s, u"Enter a valid amount"_s);
}

std::optional<QString> validateMaxLength(const QString& text, int maximum, const QString& label)
{
    if (codePointCount(text.trimmed()) <= maximum) {
        return std::nullopt;
    }
    return validationMessage(label, u"maxLength"_s, u"@field must be at most @max characters"_s,
        u"Must be at most @max characters"_s, {{u"max"_s, QString::number(maximum)}});
}

void requireMaxLength(const QString& text, int maximum, const QString& field)
{
    if (codePointCount(text) > maximum) {
        // The empty label selects the generic wording, so the "@field" fallback goes unused here;
        // `field` travels in the exception alone.
        throw ValidationException(
            validationMessage({}, u"maxLength"_s, u"@field must be at most @max characters"_s,
                u"Must be at most @max characters"_s, {{u"max"_s, QString::number(maximum)}}),
            field);
    }
}

void requireMaxLength(const std::optional<QString>& text, int maximum, const QString& field)
{
    if (text) {
        requireMaxLength(*text, maximum, field);
    }
}

std::optional<QString> validateWholeNumber(const QString& text, const QString& label)
{
    // Blank passes here although `wholeNumberOf` returns nothing for it, so a caller that needs
    // the value has to handle blank itself.
    if (text.trimmed().isEmpty() || wholeNumberOf(text)) {
        return std::nullopt;
    }
    return validationMessage(
        label, u"integer"_s, u"@field must be a whole number"_s, u"Enter a whole number"_s);
}

std::optional<qint64> wholeNumberOf(const QString& text)
{
    static const QRegularExpression pattern = wholeText(u"[+-]?[0-9]+"_s);
    const QString normalized = normalizeDigits(text.trimmed());
    if (!matchesWhole(pattern, normalized)) {
        return std::nullopt;
    }
    bool ok = false;
    // The pattern sets no limit on the digits, so overflow is caught by the conversion:
    // 9223372036854775807 is returned, one more gives nothing.
    const qint64 value = normalized.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QString> validateEmail(const QString& text)
{
    // ASCII word characters only: without Unicode properties \w is [A-Za-z0-9_].
    static const QRegularExpression pattern = wholeText(u"[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+"_s);
    return shapeMessage(
        text.trimmed(), pattern, u"core.validation.email"_s, u"Enter a valid email address"_s);
}

std::optional<QString> validatePhone(const QString& text)
{
    // The "+" is outside the count: "+1 234" has five characters after it and passes, "+1234" has
    // four and fails.
    static const QRegularExpression pattern = wholeText(u"\\+?[0-9 ()-]{5,20}"_s);
    return shapeMessage(normalizeDigits(text.trimmed()), pattern, u"core.validation.phone"_s,
        u"Enter a valid phone number"_s);
}

std::optional<QString> validateBarcode(const QString& text)
{
    // Digits are matched as typed, without the normalising done for phone numbers, so other
    // scripts' digits are refused.
    static const QRegularExpression pattern = wholeText(u"[0-9A-Za-z-]{4,32}"_s);
    return shapeMessage(text.trimmed(), pattern, u"core.validation.barcode"_s,
        u"Barcode must be 4-32 letters, digits or dashes"_s);
}

std::optional<QString> validateUsernameField(const QString& text)
{
    if (text.trimmed().isEmpty() || isValidUsername(normalizeUsername(text))) {
        return std::nullopt;
    }
    return usernameRuleMessage();
}

QString usernameRuleMessage()
{
    return trOr(u"users.usernameRule"_s,
        u"Username must be 3\u201332 characters long and use only Arabic or English letters, "
        u"digits and _ . - (no spaces)."_s);
}

bool isValidUsername(const QString& username)
{
    constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression shape = wholeText(u"[\\p{L}\\p{Nd}_.\\-]{3,32}"_s, kUnicode);
    // The shape alone would accept "___". This pattern is left unanchored so that one letter or
    // digit anywhere is enough.
    static const QRegularExpression letterOrDigit(u"[\\p{L}\\p{Nd}]"_s, kUnicode);
    // Letters in these ranges also belong to \p{L} and pass the shape, so they are refused
    // separately; unanchored, one such character anywhere is enough to refuse the name.
    static const QRegularExpression lookAlikes(
        u"[\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}\\x{FF00}-\\x{FFEF}\\x{1D400}-\\x{1D7FF}]"_s, kUnicode);
    return matchesWhole(shape, username) && letterOrDigit.match(username).hasMatch()
        && !lookAlikes.match(username).hasMatch();
}

} // namespace zavod
