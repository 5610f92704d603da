#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// Texts shown on screens, receipts and documents. Digits are always ASCII, whatever the
// interface language. Money has its own module (core/money.h).

// "#,##0": 1234567 gives "1,234,567".
QString formatInteger(qint64 value);
// "#,##0.###" in the en_US number format: grouped, at most three decimals, trailing zeros
// dropped. The quantities of the dashboard, the reports and the purchase screens.
QString formatGroupedQty(double value);
// The plural form of `stem` (see `trPlural`) for a number of units, written as
// `formatGroupedQty` writes it: a whole number picks its form, a fraction ("1.5 items") the
// "other" form.
QString trUnitCount(const QString& stem, double units);
// A whole quantity as its digits (no grouping), else rounded to three decimals with trailing
// zeros dropped: 2.5 gives "2.5", a third gives "0.333", 1.0004 gives "1".
QString formatQuantity(double value);
// A whole quantity as its digits, else the shortest decimal text that reads back as the same
// number (for values that are stored again, where `formatQuantity` would lose digits).
QString plainQtyText(double value);
// "<name> — <variant name>" for a variant line or item, the name alone when the variant name is
// none or empty.
QString joinVariantName(const QString& name, const std::optional<QString>& variantName);
// At least two digits: 7 gives "07".
QString twoDigits(int value);

// Every date and time function below works on the local time of its argument.

// "dd/MM/yyyy"
QString formatDate(const QDateTime& time);
// "yyyyMMdd", for file names.
QString formatDateCompact(const QDateTime& time);
// `pattern` (QDate's format letters) in the interface language: month and day names in that
// language when the locale data know it, the default locale's otherwise; digits stay ASCII.
// "MMMM yyyy" gives "May 2026", or the Arabic month name and "2026".
QString localizedDateFormat(const QString& pattern, const QDate& date);
// "dd/MM/yyyy HH:mm", 24-hour clock.
QString formatDateTime(const QDateTime& time);
// "hh:mm" on the 12-hour clock, a blank and `amPmMark`. `language` is "en" or "ar"; without
// one the current interface language decides.
QString formatTime12h(const QDateTime& time, const std::optional<QString>& language = std::nullopt);
// `formatDate`, a blank and `formatTime12h`.
QString formatDateTime12h(const QDateTime& time, const std::optional<QString>& language = std::nullopt);
// "AM"/"PM", or "ص"/"م" in Arabic; noon is already "PM".
QString amPmMark(const QDateTime& time, const std::optional<QString>& language = std::nullopt);

// The UTC instant of the local midnight that begins the local day of `time`.
QDateTime startOfDay(const QDateTime& time);
// The UTC instant of 23:59:59.999 local time on the local day of `time`.
QDateTime endOfDay(const QDateTime& time);

} // namespace zavod
