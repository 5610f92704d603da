#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

struct Product;

// A product's expiry day against a warning window of some days.
enum class ExpiryStatus {
    none, // no expiry date
    ok, // beyond the window
    soon, // today or within the window
    expired, // before today
};

// The expiry filter of the product list and the products screen's chips, in chip order.
enum class ExpiryFilter { all, expired, expiringSoon };

// "expiry_warning_days" when the setting is missing or unreadable.
inline constexpr int kDefaultExpiryWarningDays = 30;
inline constexpr int kMinExpiryWarningDays = 1;
inline constexpr int kMaxExpiryWarningDays = 365;

// An expiry day is kept as the local calendar day it was chosen as, and stored as the UTC ISO-8601
// text of the local midnight that starts it, so that stored days and the filter bounds compare as
// text (10 March at UTC+3 is stored as "...-03-09T21:00:00.000Z").

// The local calendar day of `time` (a UTC time is converted to local time first); invalid when
// `time` is.
QDate dateOnly(const QDateTime& time);

// Whole days from the local day of `from` to the local day of `to`. Counted on calendar days, so a
// daylight-saving change never makes a day of 23 or 25 hours count differently.
qint64 daysBetween(const QDateTime& from, const QDateTime& to);

// The UTC ISO-8601 text of the local midnight that starts the day `days` after the local day of
// `time` (days carry over month and year ends).
QString dayStartIso(const QDateTime& time, qint64 days = 0);

// The stored form of an expiry day.
QString expiryDateText(const QDate& day);

// Reads a stored expiry text back (trimmed). Empty or unparsable: none. With a UTC designator or an
// offset: the local day, moved on by one from noon plus this zone's offset from UTC (never past the
// day's end), so that a day written in any zone from UTC-12 to UTC+12 reads as the same day.
// Without a zone: its own calendar day.
std::optional<QDate> parseExpiryDate(const QString& text);

// A WHERE condition with its bound values, in placeholder order.
struct SqlCondition {
    QString sql;
    QStringList args;

    bool operator==(const SqlCondition&) const = default;
};

// The product list's expiry condition at `now`, or none for `all`:
// expired: "expiry_date IS NOT NULL AND expiry_date < ?" with the start of today;
// expiringSoon: "expiry_date >= ? AND expiry_date < ?" with the start of today and of the day
// window + 1 days on, so today to today + window, both included; a negative window counts as 0.
std::optional<SqlCondition> expiryWhereClause(ExpiryFilter filter, int windowDays, const QDateTime& now);

// The "expiry_warning_days" setting: the trimmed text as a whole number kept within 1..365 (one of
// any length), or 30 when missing or not a whole number.
int parseExpiryWarningDays(const std::optional<QString>& text);

// "@count day" / "@count days" in the interface language (plural of "expiry.days").
QString expiryDaysLabel(qint64 days);

// The relative expiry text for `days` until expiry (0 today, 1 tomorrow, -1 yesterday, plurals
// beyond) in the interface language.
QString expiryRelativeText(qint64 days);

// True when the product has an expiry day before today, by the current clock.
bool expiryStatusNow(const Product& product);

} // namespace zavod
