/*
 * Checks the texts of the supplier form and of the payment dialog before anything is written. Each
 * validate function returns an entry for every field of its dialog, with nullopt for a field that
 * passes, so one call reports all failing fields together. The repository checks payment amounts
 * again against the stored balance, since the balance given here is only the one on show.
 */
#include "purchases/supplier_form_rules.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/validators.h"

#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> amountMessage(const QString& text, qint64 balance)
{
    const QString label = trKey(u"suppliers.amountLabel"_s);
    if (std::optional<QString> error = validateRequired(text, label)) {
        return error;
    }
    if (std::optional<QString> error = validateAmount(text, label)) {
        return error;
    }
    // Stripping turns "1 250.50" into "1250.50", while "1.2.3" keeps both dots, fails to convert
    // and skips the zero check.
    static const QRegularExpression notNumeric(u"[^\\d.\\-]"_s);
    QString numeric = text;
    numeric.remove(notNumeric);
    bool reads = false;
    const double value = numeric.toDouble(&reads);
    if (reads && value <= 0) {
        return trKey(u"suppliers.amountGreaterThanZero"_s);
    }
    try {
        // The comparison is in minor units on both sides; an amount equal to the balance passes
        // and settles it in full.
        if (parseMoney(text) > balance) {
            return trKey(u"suppliers.validationAmountExceeds"_s);
        }
    } catch (const AppException&) {
        // The payment itself reports a text that reads as no amount.
    }
    return std::nullopt;
}

} // namespace

FieldErrors validateSupplierForm(const SupplierFormTexts& texts)
{
    const QString name = trKey(u"suppliers.fieldNameLabel"_s);
    std::optional<QString> nameError = validateRequired(texts.name, name);
    // The length is checked only once the name is known to be present, so the field carries one
    // message.
    if (!nameError) {
        nameError = validateMaxLength(texts.name, kMaxSupplierNameLength, name);
    }
    return {
        {supplier_fields::name, nameError},
        {supplier_fields::phone, validatePhone(texts.phone)},
        {supplier_fields::email, validateEmail(texts.email)},
        {supplier_fields::address,
            validateMaxLength(
                texts.address, kMaxSupplierAddressLength, trKey(u"suppliers.fieldAddressLabel"_s))},
        {supplier_fields::notes,
            validateMaxLength(texts.notes, kMaxSupplierNotesLength, trKey(u"suppliers.fieldNotesLabel"_s))},
    };
}

FieldErrors validateSupplierPayment(const QString& amount, const QString& notes, qint64 balance)
{
    return {
        {supplier_fields::amount, amountMessage(amount, balance)},
        {supplier_fields::notes,
            validateMaxLength(notes, kMaxSupplierPaymentNotesLength, trKey(u"suppliers.fieldNotesLabel"_s))},
    };
}

} // namespace zavod
