/*
 * Checks expense form input while it is still text, and builds the requests for the date pickers.
 * Each validator returns a translated message for the first rule broken, or nullopt when the field
 * may pass. Amount text is normalised first and then tested for emptiness, form and sign, in that
 * order. The functions keep no state; the caller hands in the current time or day.
 */
#include "expenses/expense_form_rules.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/validators.h"
#include "expenses/expense_rules.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QDate kFirstExpenseDay(2000, 1, 1);

int codePoints(const QString& text)
{
    // A character outside the basic plane, such as an emoji, takes two QChars but one UCS-4
    // element, so it counts as 1 against a limit.
    return static_cast<int>(text.toUcs4().size());
}

QString fieldRequired(const QString& fieldKey)
{
    return trKey(u"expenses.fieldRequired"_s, {{u"field"_s, trKey(fieldKey)}});
}

QString fieldTooLong(const QString& fieldKey, int maximum)
{
    return trKey(
        u"expenses.fieldMaxLength"_s, {{u"field"_s, trKey(fieldKey)}, {u"max"_s, QString::number(maximum)}});
}

} // namespace

QList<PaymentMethodOption> expensePaymentMethodOptions()
{
    return {
        {u"expenses.payCash"_s, u"cash"_s},
        {u"expenses.payCard"_s, u"card"_s},
        {u"expenses.payCredit"_s, u"credit"_s},
        {u"expenses.payOther"_s, u"other"_s},
    };
}

QString expensePaymentMethodLabel(const QString& method)
{
    for (const PaymentMethodOption& option : expensePaymentMethodOptions()) {
        if (option.method == method) {
            return trKey(option.labelKey);
        }
    }
    return method;
}

QString normalizeAmountText(const QString& text)
{
    QString normalized = normalizeDigits(text);
    // The two separators must not end up as the same character, or a grouping mark would read as a
    // decimal point: "١٬٢٣٤٫٥" becomes "1,234.5".
    normalized.replace(QChar(0x066B), u'.');
    normalized.replace(QChar(0x066C), u',');
    return normalized;
}

std::optional<QString> validateExpenseAmount(const QString& text)
{
    const QString amount = normalizeAmountText(text).trimmed();
    if (amount.isEmpty()) {
        return fieldRequired(u"expenses.amountField"_s);
    }
    if (validateAmount(amount)) {
        return trKey(u"expenses.amountInvalid"_s);
    }
    qint64 minor = 0;
    // An AppException from parseMoney becomes the same field message, so it does not leave the
    // validator.
    try {
        minor = parseMoney(amount);
    } catch (const AppException&) {
        return trKey(u"expenses.amountInvalid"_s);
    }
    // Tested on the parsed minor units rather than on the text, so zero is refused however it is
    // spelled.
    if (minor <= 0) {
        return trKey(u"expenses.amountMustBePositive"_s);
    }
    return std::nullopt;
}

std::optional<QString> validateExpenseDescriptionField(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return fieldRequired(u"expenses.descriptionField"_s);
    }
    if (codePoints(trimmed) > kMaxExpenseDescriptionLength) {
        return fieldTooLong(u"expenses.descriptionField"_s, kMaxExpenseDescriptionLength);
    }
    return std::nullopt;
}

std::optional<QString> validateReceiptRefField(const QString& text)
{
    if (codePoints(text.trimmed()) > kMaxReceiptRefFieldLength) {
        return fieldTooLong(u"expenses.receiptRefField"_s, kMaxReceiptRefFieldLength);
    }
    return std::nullopt;
}

std::optional<QString> validateExpenseCategoryChoice(const std::optional<QString>& categoryId)
{
    if (!categoryId || categoryId->isEmpty()) {
        return trKey(u"expenses.categoryRequired"_s);
    }
    return std::nullopt;
}

QDateTime withPickedDay(const QDateTime& date, const QDate& day)
{
    const QDateTime local = date.toLocalTime();
    // A time of 14:35:20 becomes 14:35:00 on the picked day, in local time.
    return QDateTime(day, QTime(local.time().hour(), local.time().minute()));
}

DateRequest expenseDateRequest(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    // With `now` at 15:00 on 10 May, the last day offered is 11 May.
    return DateRequest{kFirstExpenseDay, local.date(), local.addSecs(qint64{24} * 3600).date(), QString()};
}

DateRangeRequest expenseRangeRequest(
    const QDate& today, const std::optional<QDate>& from, const std::optional<QDate>& to)
{
    DateRange initial;
    // One end alone gives no range to open on, so a half-set filter leaves `initial`
    // default-constructed.
    if (from && to) {
        initial = DateRange{*from, *to};
    }
    return DateRangeRequest{kFirstExpenseDay, initial, QDate(today.year() + 1, 12, 31), QString()};
}

} // namespace zavod
