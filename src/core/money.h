#pragma once

#include <QString>

#include <optional>

namespace zavod {

// Every amount that is typed, stored or handed to a repository lies strictly between
// -kMoneyLimit and kMoneyLimit minor units (a hundred billion at two decimals). The bound is far
// below the 64-bit range, so that any sum the program forms of such amounts (a sale's payments,
// a shift, a month of expenses, a ledger, one SQL SUM over a table) cannot overflow.
inline constexpr qint64 kMoneyLimit = 10'000'000'000'000;

bool isMoneyInRange(qint64 amount);
// Throws ValidationException "<what> is outside the supported range of amounts" when `amount`
// is not within the money range.
void requireMoneyInRange(qint64 amount, const QString& what);
// a + b, refused as `requireMoneyInRange` refuses (naming `what`) when either operand or the
// sum leaves the money range. Every sum of amounts goes through here rather than a bare "+".
qint64 addMoney(qint64 a, qint64 b, const QString& what);

// How amounts are written: the currency symbol, where it goes and how many minor-unit digits
// an amount has. The settings store loads the saved values into the process-wide current
// settings at start-up, after the currency settings are saved and after a restore.
struct MoneySettings {
    QString symbol = QStringLiteral("$");
    int decimals = 2; // 0..4
    bool symbolAfter = false; // "25 $" rather than "$25"

    bool operator==(const MoneySettings&) const = default;
};

// The settings every formatter and parser uses unless given others. Safe from any thread. A
// change of value is announced through `MoneyFormatNotifier`.
MoneySettings currentMoneySettings();
void setCurrentMoneySettings(const MoneySettings& settings);

// Minor units as text: "#,##0" whole part, "." and exactly `decimals` digits, "-" first for a
// negative amount. The symbol goes before the number without a space or after it with one;
// an empty symbol or `withSymbol` false gives the number alone.
QString formatMoney(qint64 amount, bool withSymbol = true);
QString formatMoney(qint64 amount, const MoneySettings& settings, bool withSymbol = true);
// An amount taken off a total (returns, expenses): a minus before a positive amount, none
// before zero, which reads "$0.00" and never "-$0.00".
QString formatDeduction(qint64 amount);

// What a user typed, in minor units. Arabic-Indic digits and the Arabic decimal and thousands
// separators are accepted; the currency symbol, "," and blanks are ignored. A digit beyond the
// decimals rounds the last kept digit half away from zero. Throws ValidationException
// "Amount is required" for an empty text and "Invalid amount: <text>" for anything else that
// is not an amount (including one outside the money range).
qint64 parseMoney(const QString& text);
qint64 parseMoney(const QString& text, const MoneySettings& settings);
// An amount field that may be left empty: none for blank text and for text `parseMoney` refuses.
std::optional<qint64> parseOptionalMoney(const QString& text);

// The nearest whole number of minor units, halves away from zero: every rule that says "round"
// uses this. The rounding is done on the decimal digits of the shortest text that reads back as
// the value, so it is exact at any size. Amounts reach here from decimal quantities and
// percentages held as binary doubles: a value whose next double up is written with fewer digits
// is taken as that shorter number (33.3 * 15 lands on 499.49999999999994, one step below the
// 499.5 that was meant). Throws ValidationException "Invalid amount: <value>" for a value that
// is not finite or lies outside the qint64 range.
qint64 roundMinorUnits(double value);

} // namespace zavod
