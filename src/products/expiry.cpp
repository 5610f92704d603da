#include "products/expiry.h"

#include "core/clock.h"
#include "core/translations.h"
#include "products/product.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A stored local midnight read in a zone west of the writer's lands on the evening before; one
// read in a zone east of it lands in the early morning. The split is noon in UTC's terms (noon
// plus this zone's offset), so that a midnight written anywhere from UTC-12 to UTC+12 reads as
// the day it named wherever it is read; far east of UTC, where that split would pass the end of
// the day, no reading moves on, so that a day written here always reads as itself.
constexpr int kSecondsPerDay = 24 * 60 * 60;
constexpr int kNoonSeconds = 12 * 60 * 60;

int nextDayFromSecond(const QDateTime& local)
{
    return std::clamp(kNoonSeconds + local.offsetFromUtc(), 1, kSecondsPerDay);
}

} // namespace

QDate dateOnly(const QDateTime& time)
{
    if (!time.isValid()) {
        return {};
    }
    return time.toLocalTime().date();
}

qint64 daysBetween(const QDateTime& from, const QDateTime& to)
{
    return dateOnly(from).daysTo(dateOnly(to));
}

QString dayStartIso(const QDateTime& time, qint64 days)
{
    // startOfDay: where a zone skips midnight itself, the first moment that exists that day.
    return dateParam(dateOnly(time).addDays(days).startOfDay());
}

QString expiryDateText(const QDate& day)
{
    return dateParam(day.startOfDay());
}

std::optional<QDate> parseExpiryDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime parsed = parseIso(trimmed);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    if (parsed.timeSpec() == Qt::LocalTime) {
        return parsed.date();
    }
    const QDateTime local = parsed.toLocalTime();
    return local.time().msecsSinceStartOfDay() / 1000 >= nextDayFromSecond(local) ? local.date().addDays(1)
                                                                                  : local.date();
}

std::optional<SqlCondition> expiryWhereClause(ExpiryFilter filter, int windowDays, const QDateTime& now)
{
    switch (filter) {
    case ExpiryFilter::all:
        return std::nullopt;
    case ExpiryFilter::expired:
        return SqlCondition{u"expiry_date IS NOT NULL AND expiry_date < ?"_s, {dayStartIso(now)}};
    case ExpiryFilter::expiringSoon: {
        const qint64 window = qMax(0, windowDays);
        return SqlCondition{
            u"expiry_date >= ? AND expiry_date < ?"_s, {dayStartIso(now), dayStartIso(now, window + 1)}};
    }
    }
    return std::nullopt;
}

int parseExpiryWarningDays(const std::optional<QString>& text)
{
    if (!text) {
        return kDefaultExpiryWarningDays;
    }
    const QString trimmed = text->trimmed();
    bool ok = false;
    const qint64 days = trimmed.toLongLong(&ok);
    if (!ok) {
        // A whole number too long for 64 bits is still past the clamp, not "no number".
        static const QRegularExpression wholeNumber(QRegularExpression::anchoredPattern(u"[+-]?[0-9]+"_s));
        if (!wholeNumber.match(trimmed).hasMatch()) {
            return kDefaultExpiryWarningDays;
        }
        return trimmed.startsWith(u'-') ? kMinExpiryWarningDays : kMaxExpiryWarningDays;
    }
    return static_cast<int>(qBound(qint64{kMinExpiryWarningDays}, days, qint64{kMaxExpiryWarningDays}));
}

QString expiryDaysLabel(qint64 days)
{
    return trPlural(u"expiry.days"_s, days);
}

QString expiryRelativeText(qint64 days)
{
    if (days == 0) {
        return trKey(u"expiry.status.today"_s);
    }
    if (days == 1) {
        return trKey(u"expiry.status.tomorrow"_s);
    }
    if (days == -1) {
        return trKey(u"expiry.status.yesterday"_s);
    }
    if (days < 0) {
        return trPlural(u"expiry.status.daysAgo"_s, -days);
    }
    return trPlural(u"expiry.status.inDays"_s, days);
}

bool expiryStatusNow(const Product& product)
{
    return product.isExpiredOn(Clock::current().now());
}

} // namespace zavod
