#pragma once

#include "core/field_errors.h"

#include <QString>

namespace zavod {

// The names the supplier dialogs' fields are checked and shown under.
namespace supplier_fields {
inline const QString name = QStringLiteral("name");
inline const QString phone = QStringLiteral("phone");
inline const QString email = QStringLiteral("email");
inline const QString address = QStringLiteral("address");
inline const QString notes = QStringLiteral("notes");
inline const QString amount = QStringLiteral("amount");
} // namespace supplier_fields

// Longest texts the supplier form takes, counted after trimming.
inline constexpr int kMaxSupplierNameLength = 120;
inline constexpr int kMaxSupplierAddressLength = 240;
inline constexpr int kMaxSupplierNotesLength = 500;
inline constexpr int kMaxSupplierPaymentNotesLength = 240;

struct SupplierFormTexts {
    QString name;
    QString phone;
    QString email;
    QString address;
    QString notes;
};

// The supplier form's checks, each field's first failing message: name required and at most
// 120 characters, phone and e-mail by shape (empty passes), address at most 240, notes 500.
FieldErrors validateSupplierForm(const SupplierFormTexts& texts);

// The payment dialog's checks against `balance` (minor units), the balance the dialog shows.
// The amount: required, an amount, above zero once every character but digits, "." and "-" is
// dropped (a text that does not read as a number passes here), and not above the balance as
// `parseMoney` reads it (a text it refuses passes here). The notes: at most 240 characters.
FieldErrors validateSupplierPayment(const QString& amount, const QString& notes, qint64 balance);

} // namespace zavod
