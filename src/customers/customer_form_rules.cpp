/*
 * Supplies the texts and the rules of the customer, adjustment, payment and loyalty forms. The
 * validate functions return messages by field. The conversion functions turn the same texts into
 * signed amounts or points for the repository, and those that parse money throw an error tied to
 * the field.
 */
#include "customers/customer_form_rules.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/validators.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString fieldName(const QString& key)
{
    return trKey(key);
}

// Tests for a missing text first, so an empty field is reported as required and not as a malformed
// amount.
std::optional<QString> requiredAmount(const QString& text)
{
    if (std::optional<QString> missing = validateRequired(text, fieldName(u"customers.fieldAmount"_s))) {
        return missing;
    }
    return validateAmount(text);
}

} // namespace

CustomerFormTexts customerFormTexts(const std::optional<Customer>& customer)
{
    if (!customer) {
        return {};
    }
    // The values are assigned by position, so their order must follow the members of
    // CustomerFormTexts.
    return {customer->name, customer->phone.value_or(QString()), customer->email.value_or(QString()),
        customer->address.value_or(QString()), formatMoney(customer->creditLimit, false),
        customer->notes.value_or(QString())};
}

FieldErrors validateCustomerForm(const CustomerFormTexts& texts)
{
    const QString name = fieldName(u"customers.fieldName"_s);
    std::optional<QString> nameError = validateRequired(texts.name, name);
    // The length is checked only for a name that is present, so the field shows one message at a
    // time.
    if (!nameError) {
        nameError = validateMaxLength(texts.name, kMaxCustomerNameLength, name);
    }
    return {
        {customer_fields::name, nameError},
        {customer_fields::phone, validatePhone(texts.phone)},
        {customer_fields::email, validateEmail(texts.email)},
        {customer_fields::address,
            validateMaxLength(
                texts.address, kMaxCustomerAddressLength, fieldName(u"customers.fieldAddress"_s))},
        {customer_fields::creditLimit,
            validateAmount(texts.creditLimit, fieldName(u"customers.fieldCreditLimit"_s))},
        {customer_fields::notes,
            validateMaxLength(texts.notes, kMaxCustomerNotesLength, fieldName(u"customers.fieldNotes"_s))},
    };
}

qint64 creditLimitOf(const QString& text)
{
    // An empty limit counts as 0 and never reaches the parser, which would have to interpret the
    // empty text.
    if (text.trimmed().isEmpty()) {
        return 0;
    }
    return amountOfField(text, customer_fields::creditLimit);
}

FieldErrors validateAdjustmentForm(const QString& amount, const QString& reason)
{
    return {
        {customer_fields::amount, requiredAmount(amount)},
        {customer_fields::reason, validateRequired(reason, fieldName(u"customers.fieldReason"_s))},
    };
}

qint64 signedAdjustment(const QString& amountText, CreditDirection direction)
{
    // The direction alone decides the sign of a typed amount: 250 stays 250 for an increase, so
    // the customer owes more, and becomes -250 otherwise.
    const qint64 amount = amountOfField(amountText, customer_fields::amount);
    return direction == CreditDirection::increase ? amount : -amount;
}

FieldErrors validatePaymentForm(const QString& amount, const QString& notes)
{
    return {
        {customer_fields::amount, requiredAmount(amount)},
        {customer_fields::notes,
            validateMaxLength(notes, kMaxPaymentNotesLength, fieldName(u"customers.fieldNotes"_s))},
    };
}

FieldErrors validateLoyaltyForm(const QString& points)
{
    const QString label = fieldName(u"customers.fieldPoints"_s);
    std::optional<QString> error = validateRequired(points, label);
    if (!error) {
        error = validateWholeNumber(points, label);
    }
    return {{customer_fields::points, error}};
}

qint64 loyaltyPointsOf(const QString& text)
{
    // Text that is no whole number becomes 0, which the repository refuses both when adding and
    // when redeeming points.
    return wholeNumberOf(text).value_or(0);
}

qint64 amountOfField(const QString& text, const QString& field)
{
    try {
        return parseMoney(text);
    } catch (const AppException& refused) {
        // Keeps the parser's message but adds the field, so the form can show the error beside the
        // right input. Exceptions of other types pass through unchanged.
        throw ValidationException(refused.message(), field);
    }
}

} // namespace zavod
