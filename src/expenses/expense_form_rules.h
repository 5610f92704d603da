#pragma once

#include "core/dialog_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

inline constexpr int kMaxReceiptRefFieldLength = 80; // Unicode code points, the form's own limit

// The checks and choices of the expense and category forms, kept apart from the widgets so that
// they are tested without a display. Every message is in the interface language.

// One entry of the "paid by" choice: its label key and the stored method.
struct PaymentMethodOption {
    QString labelKey;
    QString method;
};
// Cash, card, credit, other, in that order.
QList<PaymentMethodOption> expensePaymentMethodOptions();
// The translated label of a stored method; an unknown method is shown as stored.
QString expensePaymentMethodLabel(const QString& method);

// Arabic-Indic digits as ASCII, the Arabic decimal separator as "." and its thousands separator
// as ",".
QString normalizeAmountText(const QString& text);
// The amount field's message, or nothing when the text is an amount above zero.
std::optional<QString> validateExpenseAmount(const QString& text);
// Required, at most 240 code points once trimmed.
std::optional<QString> validateExpenseDescriptionField(const QString& text);
// Optional, at most 80 code points once trimmed.
std::optional<QString> validateReceiptRefField(const QString& text);
// A category must be chosen.
std::optional<QString> validateExpenseCategoryChoice(const std::optional<QString>& categoryId);

// The expense's date with the picked day: hour and minute kept, seconds and fractions 0.
QDateTime withPickedDay(const QDateTime& date, const QDate& day);
// The expense date picker: from 1 January 2000 to the day 24 hours after `now`, opening on
// today.
DateRequest expenseDateRequest(const QDateTime& now);
// The range filter's picker: from 1 January 2000 to 31 December of next year, opening on the
// range shown when both ends are set.
DateRangeRequest expenseRangeRequest(
    const QDate& today, const std::optional<QDate>& from, const std::optional<QDate>& to);

} // namespace zavod
