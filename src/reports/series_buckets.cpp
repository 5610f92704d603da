/*
 * Works out which buckets a report series has. `generatedSeriesKeys` builds the keys from local
 * dates in the same shapes that `bucketFormat` asks of SQLite, so generated keys and keys from the
 * data match as text. `fillSeriesBuckets` tries that first and falls back to the keys seen.
 */
#include "reports/series_buckets.h"

#include "core/formatting.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxMonths = 120;
constexpr qint64 kMaxDays = 366;
constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

QStringList sortedSeen(const QStringList& seen)
{
    QStringList keys = seen;
    keys.removeDuplicates();
    // Text order is time order here, since the key formats are zero-padded with the largest unit
    // first.
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

QString bucketFormat(ReportBucket bucket)
{
    switch (bucket) {
    case ReportBucket::hour:
        return u"%H"_s;
    case ReportBucket::month:
        return u"%Y-%m"_s;
    case ReportBucket::day:
        break;
    }
    return u"%Y-%m-%d"_s;
}

std::optional<QStringList> generatedSeriesKeys(
    ReportBucket bucket, const QDateTime& from, const QDateTime& to)
{
    QStringList keys;
    if (bucket == ReportBucket::hour) {
        for (int hour = 0; hour < 24; ++hour) {
            keys << twoDigits(hour);
        }
        return keys;
    }
    const QDate first = from.toLocalTime().date();
    const QDate last = to.toLocalTime().date();
    if (bucket == ReportBucket::month) {
        // December 2023 to February 2024 gives 12 + 2 - 12 = 2, so the loop below adds three keys.
        const int months = (last.year() - first.year()) * 12 + last.month() - first.month();
        if (months < 0 || months > kMaxMonths) {
            return std::nullopt;
        }
        QDate month(first.year(), first.month(), 1);
        for (int i = 0; i <= months; ++i) {
            keys << month.toString(u"yyyy-MM"_s);
            month = month.addMonths(1);
        }
        return keys;
    }
    // Whole days between the instants, truncated toward zero.
    const qint64 days = from.msecsTo(to) / kMsPerDay;
    // A range reversed by under a day truncates to 0 days, so the dates are compared too; one
    // reversed within a single date still gives that date's key.
    if (days < 0 || days > kMaxDays || first > last) {
        return std::nullopt;
    }
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        keys << day.toString(u"yyyy-MM-dd"_s);
    }
    return keys;
}

QStringList fillSeriesBuckets(
    ReportBucket bucket, const QDateTime& from, const QDateTime& to, const QStringList& seen)
{
    if (std::optional<QStringList> keys = generatedSeriesKeys(bucket, from, to)) {
        return *std::move(keys);
    }
    return sortedSeen(seen);
}

} // namespace zavod
