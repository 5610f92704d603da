#pragma once

#include "expenses/expense.h"

#include <QDateTime>
#include <QString>

namespace zavod {

inline constexpr int kMaxExpenseDescriptionLength = 240; // Unicode code points
inline constexpr int kMaxExpenseCategoryNameLength = 60; // Unicode code points

// The expense as it is stored: description and receipt reference trimmed, a blank receipt
// reference none. Throws ValidationException for the first rule broken: an amount of 0 or less,
// an empty description, a description over 240 code points.
Expense validateExpense(const Expense& expense);

// A category name as it is stored and compared: zero-width, direction and isolate characters,
// the Arabic letter mark and the byte-order mark removed, each run of white space (Unicode
// spaces too) one blank, trimmed. Throws ValidationException when nothing is left or more than
// 60 code points are.
QString normalizeCategoryName(const QString& name);

// Local midnight of the first day of the month of `time` (read in local time).
QDateTime monthStart(const QDateTime& time);
// Local midnight of the last day of that month.
QDateTime monthEnd(const QDateTime& time);

// The summary's order: the larger total first, equal totals by name.
bool compareAmountDesc(const ExpenseCategoryTotal& a, const ExpenseCategoryTotal& b);

} // namespace zavod
