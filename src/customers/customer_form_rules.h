#pragma once

#include "core/field_errors.h"
#include "customer_accounts/customer.h"

#include <QString>

#include <optional>

namespace zavod {

// The checks and conversions of the customer form and of the account and loyalty dialogs, kept
// apart from the widgets so that they are tested without a display. Every message is in the
// interface language. The field names are the ones `FieldErrors` reports under.

namespace customer_fields {
inline const QString name = QStringLiteral("name");
inline const QString phone = QStringLiteral("phone");
inline const QString email = QStringLiteral("email");
inline const QString address = QStringLiteral("address");
inline const QString creditLimit = QStringLiteral("creditLimit");
inline const QString notes = QStringLiteral("notes");
inline const QString amount = QStringLiteral("amount");
inline const QString reason = QStringLiteral("reason");
inline const QString points = QStringLiteral("points");
} // namespace customer_fields

inline constexpr int kMaxCustomerNameLength = 120;
inline constexpr int kMaxCustomerAddressLength = 200;
inline constexpr int kMaxCustomerNotesLength = 500;
inline constexpr int kMaxPaymentNotesLength = 200;

// The six texts of the customer form.
struct CustomerFormTexts {
    QString name;
    QString phone;
    QString email;
    QString address;
    QString creditLimit;
    QString notes;
};

// What the form shows on opening: the customer's values (the limit as an amount without the
// currency symbol), or empty texts for a new customer and for values the customer lacks.
CustomerFormTexts customerFormTexts(const std::optional<Customer>& customer);
// Name required and at most 120 characters, phone and e-mail of their shapes when given, address
// at most 200, the limit an amount, notes at most 500.
FieldErrors validateCustomerForm(const CustomerFormTexts& texts);
// 0 for a blank limit, else the amount typed (a minus sign kept).
qint64 creditLimitOf(const QString& text);

// The direction of a balance adjustment.
enum class CreditDirection { increase, decrease };
// The amount required and an amount; the reason required.
FieldErrors validateAdjustmentForm(const QString& amount, const QString& reason);
// The amount typed, negated for a decrease: a typed minus turns the direction round.
qint64 signedAdjustment(const QString& amountText, CreditDirection direction);
// The amount required and an amount; the notes at most 200 characters.
FieldErrors validatePaymentForm(const QString& amount, const QString& notes);

// What the loyalty dialog does with the points typed.
enum class LoyaltyMode { add, redeem };
// Required and a whole number (of either sign: the controller refuses those not above 0).
FieldErrors validateLoyaltyForm(const QString& points);
// The whole number typed, Arabic-Indic digits included; 0 for text that is none.
qint64 loyaltyPointsOf(const QString& text);

// The amount an amount field holds. Text that passes the field's check but is no amount ("12a5":
// the check ignores letters) throws ValidationException "Invalid amount: 12a5" naming `field`,
// so that the form shows it under that field.
qint64 amountOfField(const QString& text, const QString& field);

} // namespace zavod
